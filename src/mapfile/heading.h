#pragma once
// The two heading operations every part of the program uses on degrees.
#include "geometry/shapes.h"

/// The same direction within [-180, 180]: h itself when already inside (both ends
/// kept, the sign of a zero too), otherwise h minus the fewest whole turns that bring
/// it inside, computed exactly. NaN stays NaN; an infinity gives NaN.
double normaliseHeading(double heading);

/// The unit vector of a heading in degrees: (1, 0) turned by heading × π ÷ 180.
Vec2 headingVector(double heading);
