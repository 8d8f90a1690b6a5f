#pragma once
// One complete picture: field, field of view, scene objects, rover, status text.
#include <array>
#include <vector>

#include "mapfile/world.h"
#include "net/visibility.h"
#include "viewer/circle_list.h"

class GlCalls;
struct ViewerState;

inline constexpr int ellipseSegments = 36;

/// The fan of the field-of-view ellipse of `pose`: the centre, the tip, then the rim
/// clockwise back to the tip (38 vertices).
std::vector<FloatPair> ellipseFan(const Pose& pose, const ViewEllipse& ellipse);

/// The apex `length` ahead of the body, then the base's left and right ends.
std::array<FloatPair, 3> bodyTriangle(const Pose& pose, float length, float baseRatio);

/// Draws the frame from the current cells and swaps the buffers.
void drawFrame(GlCalls& gl, const ViewerState& viewer);
