#pragma once
// How far the broad phases widen their bounds beyond the exact tests they stand for.
// Each bound must hold every case the exact test accepts, rounding included.

// The obstacle index. Every exact test compares rounded squares (or, for the look-ahead,
// a rounded discriminant), so the boxes are widened well beyond their rounding: by a
// relative 1e-6 of the radius and the segment's length, 1e-12 of the coordinates for the
// box's own ends, and 1e-150 for squares that underflow. A negative radius reaches as far
// as its magnitude, and a sum of radii no farther than the sum of their magnitudes.
inline constexpr double indexReachSlack = 1e-6;
inline constexpr double indexEndSlack = 1e-12;
inline constexpr double indexUnderflowSlack = 1e-150;
/// Beyond this a square may overflow, so no box bounds what the exact tests accept.
inline constexpr double indexedLimit = 1e150;
