#pragma once
// Taking a Martian that fell into a crater out of the round's lists.
#include <vector>

#include "mapfile/world.h"
#include "martians/martian.h"

/// `tracked` without its first MartianObject whose Martian has `martian`'s index;
/// `tracked` itself is left as it was. No match: the failure line
/// "enemy not in list" on stderr and Failure.
std::vector<TrackedObject> removeMartian(const std::vector<TrackedObject>& tracked,
                                         const Martian& martian);

/// `live` without its first Martian with `martian`'s index; fails as above.
std::vector<MartianRef> removeMartian(const std::vector<MartianRef>& live, const Martian& martian);
