/*
 * Builds a copy of a round list with one Martian left out, matching by index and not by address.
 * The tracked and live lists have separate overloads over one shared helper, and a Martian leaves
 * the round only when both results replace their lists. The copies share the remaining Martian
 * records and visible cells with the originals.
 */
#include "martians/martian_removal.h"

#include "platform/errors.h"

namespace {

bool holdsMartian(const TrackedObject& tracked, std::int32_t index) {
  // Null for craters, boulders and the home, which therefore never match.
  const MartianObject* object = std::get_if<MartianObject>(&tracked.object);
  return object != nullptr && object->martian != nullptr && object->martian->index == index;
}

bool isMartian(const MartianRef& martian, std::int32_t index) {
  return martian != nullptr && martian->index == index;
}

// Keeps the order of the rest and drops one element only, so a second entry with the same index
// would stay. From three elements with a match at i = 1, elements 0 and 2 are copied.
template <typename Element, typename Matches>
std::vector<Element> withoutFirst(const std::vector<Element>& list, Matches matches) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!matches(list[i])) continue;
    std::vector<Element> rest;
    rest.reserve(list.size() - 1);
    rest.insert(rest.end(), list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i));
    rest.insert(rest.end(), list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end());
    return rest;
  }
  // An empty list ends here too.
  raiseFailure("enemy not in list");
}

}  // namespace

std::vector<TrackedObject> removeMartian(const std::vector<TrackedObject>& tracked,
                                         const Martian& martian) {
  return withoutFirst(tracked, [&](const TrackedObject& t) { return holdsMartian(t, martian.index); });
}

std::vector<MartianRef> removeMartian(const std::vector<MartianRef>& live, const Martian& martian) {
  return withoutFirst(live, [&](const MartianRef& m) { return isMartian(m, martian.index); });
}
