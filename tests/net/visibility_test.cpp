/*
 * Checks what the rover sees in three layers: the ellipse test alone, the occlusion pass alone,
 * and updateVisibility, which applies both to a world. Tables of single cases pin the rules, and
 * the occlusion table runs through the filtered and the pairwise pass, so the reference is checked
 * too. SceneMaker then builds random worlds on which the two passes must leave equal flags. The
 * pairwise pass only clears flags, so each comparison first sets them to 1. The filtered pass
 * keeps its working lists from one call and one world to the next.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "martians/martian.h"
#include "net/visibility.h"
#include "oracles/plain_walks.h"
#include "platform/constants.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Only the two reaches are set; the other parameters keep their defaults, so a case depends on
// nothing but front and rear.
ViewEllipse ellipseOf(double front, double rear) {
  MotionParams params;
  params.frontView = front;
  params.rearView = rear;
  return makeViewEllipse(params);
}

// The heading is in degrees, and dirVec is derived from it here because seenFrom reads both:
// dirVec places the ellipse's centre, the heading turns its axes. A pose in which they disagree
// would test an ellipse turned away from its own centre.
Pose roverAt(Vec2 pos, double heading) {
  Pose pose;
  pose.pos = pos;
  pose.heading = heading;
  const double rad = heading * degToRad;
  pose.dirVec = Vec2{std::cos(rad), std::sin(rad)};
  return pose;
}

/// The ellipse test as the telemetry applies it to a rover pose.
bool seenFrom(const Pose& rover, const ViewEllipse& ellipse, const Circle& circle) {
  // The centre lies `offset` along the rover's direction, so a negative offset puts it behind.
  // With reaches 30 and 5 a rover at the origin heading east gets (12.5, 0).
  const Vec2 centre{rover.pos.x + ellipse.offset * rover.dirVec.x,
                    rover.pos.y + ellipse.offset * rover.dirVec.y};
  return inViewEllipse(circle, centre, rover.heading * ellipse.degToRad, ellipse);
}

// The long half axis is the mean of the reaches, (30 + 5) / 2 = 17.5, and the centre lies half
// their difference, (30 - 5) / 2 = 12.5, ahead of the rover. The half width, sqrt(17.5² - 12.5²)
// or about 12.25, is what puts the rover on a focus.
TEST(ViewEllipse, RoverSitsAtAFocus) {
  const ViewEllipse ellipse = ellipseOf(30.0, 5.0);
  EXPECT_EQ(ellipse.along, 17.5);
  EXPECT_EQ(ellipse.offset, 12.5);
  EXPECT_EQ(ellipse.across, std::sqrt(17.5 * 17.5 - 12.5 * 12.5));
  EXPECT_EQ(ellipse.degToRad, 3.141592653589793 / 180.0);

  const ViewEllipse behind = ellipseOf(5.0, 30.0);
  EXPECT_EQ(behind.offset, -12.5);
  // Here the half axis is 4 and the offset 6, so the root is taken of 16 - 36 and gives NaN. The
  // rows with views of opposite sign expect such an ellipse to show nothing.
  EXPECT_TRUE(std::isnan(ellipseOf(10.0, -2.0).across));
}

// One row: the two reaches, the rover's pose, the object's circle and whether it should be seen. A
// radius of 0 makes the object a point, which tests the boundary itself.
struct EllipseCase {
  const char* description;
  double front, rear;
  Pose rover;
  Circle object;
  bool visible;
};

// Equal reaches make a disc whose edge counts as seen: a circle of radius 1 at 11 leaves a gap of
// 1 to a disc of 10 and shows. On a longer ellipse the edge does not count, so a point at exactly
// 30 is hidden. Straight beside the rover the boundary is 150 / 17.5, about 8.57 away, which is
// why 8.5 is seen and 8.7 is not, while a radius of 0.5 brings in a circle at 9.
TEST(ViewEllipse, VisibilityTest) {
  const Pose east = roverAt({0.0, 0.0}, 0.0);
  const Pose north = roverAt({0.0, 0.0}, 90.0);
  const Pose away = roverAt({100.0, -50.0}, 0.0);
  const EllipseCase cases[] = {
      {"disc: gap equal to the radius is visible", 10, 10, east, {1.0, {11.0, 0.0}}, true},
      {"disc: just beyond", 10, 10, east, {1.0, {11.000001, 0.0}}, false},
      {"disc: any direction", 10, 10, east, {0.0, {-6.0, 8.0}}, true},
      {"ahead, inside the front reach", 30, 5, east, {0.0, {29.9, 0.0}}, true},
      {"ahead, at the front reach: gap equals limit", 30, 5, east, {0.0, {30.0, 0.0}}, false},
      {"behind, inside the rear reach", 30, 5, east, {0.0, {-4.9, 0.0}}, true},
      {"behind, at the rear reach", 30, 5, east, {0.0, {-5.0, 0.0}}, false},
      {"beside the rover, inside", 30, 5, east, {0.0, {0.0, 8.5}}, true},
      {"beside the rover, outside", 30, 5, east, {0.0, {0.0, -8.7}}, false},
      {"the radius brings a circle in", 30, 5, east, {0.5, {0.0, 9.0}}, true},
      {"heading north: ahead", 30, 5, north, {0.0, {0.0, 29.9}}, true},
      {"heading north: beside", 30, 5, north, {0.0, {8.5, 0.0}}, true},
      {"heading north: east is out", 30, 5, north, {0.0, {29.9, 0.0}}, false},
      {"rover elsewhere", 30, 5, away, {0.0, {129.0, -50.0}}, true},
      {"larger rear view: centre behind", 5, 30, east, {0.0, {-29.9, 0.0}}, true},
      {"larger rear view: not far ahead", 5, 30, east, {0.0, {5.1, 0.0}}, false},
      {"object on the ellipse's centre", 30, 5, east, {0.4, {12.5, 0.0}}, true},
      {"centre inside a large circle", 30, 5, east, {50.0, {60.0, 0.0}}, true},
      {"zero rear view: centre inside the circle", 10, 0, east, {1.0, {5.5, 0.0}}, true},
      {"zero rear view: on the segment, not covering the centre", 10, 0, east, {0.0, {6.0, 0.0}},
       false},
      {"zero rear view: beside the centre", 10, 0, east, {0.5, {5.0, 1.0}}, false},
      {"views of opposite sign see nothing", 10, -2, east, {1.0, {6.0, 0.0}}, false},
      {"views of opposite sign, object on the centre", 10, -2, east, {1.0, {4.0, 0.0}}, false},
      {"NaN position hides", 30, 5, roverAt({nan, 0.0}, 0.0), {1.0, {1.0, 0.0}}, false},
  };
  for (const EllipseCase& row : cases) {
    EXPECT_EQ(seenFrom(row.rover, ellipseOf(row.front, row.rear), row.object), row.visible)
        << row.description;
  }
}

// A Martian's circle has the fixed radius 0.4 and follows its pose, and home's is a constant;
// boulders and craters hand back the circle they carry. The occlusion limits below rest on these
// radii.
TEST(ViewEllipse, ObjectCircles) {
  auto martian = std::make_shared<Martian>();
  martian->pose.pos = Vec2{3.0, -4.0};
  EXPECT_EQ(objectCircle(MartianObject{martian}), (Circle{0.4, {3.0, -4.0}}));
  EXPECT_EQ(objectCircle(Home{}), homeCircle);
  EXPECT_EQ(objectCircle(Boulder{{1.5, {2.0, 3.0}}}), (Circle{1.5, {2.0, 3.0}}));
  EXPECT_EQ(objectCircle(Crater{{2.5, {-2.0, 3.0}}}), (Circle{2.5, {-2.0, 3.0}}));
}

using OcclusionPass = void (*)(const std::vector<TrackedObject*>&, const std::vector<Occluder>&,
                               const Pose&);

// The filtered pass as the game runs it, its lists kept from one call to the next, so
// that anything one pass leaves behind shows in the next one's flags.
OcclusionLists keptLists;
// Binds the kept lists so that the filtered pass fits the three-argument OcclusionPass type and
// can stand beside the pairwise pass in one table.
void hideWithKeptLists(const std::vector<TrackedObject*>& visibleObjects,
                       const std::vector<Occluder>& occluders, const Pose& rover) {
  hideOccludedObjects(visibleObjects, occluders, rover, keptLists);
}

// Both passes answer the same rows, so a rule changed in one alone fails under that pass's name.
const std::pair<const char*, OcclusionPass> passes[] = {
    {"filtered", hideWithKeptLists}, {"pairwise", hideOccludedObjectsPairwise}};

// A row holds one candidate and its possible occluders. `hidden` is the expected outcome for
// either pass.
struct OcclusionCase {
  const char* description;
  Vec2 rover;
  Circle candidate;
  std::vector<Circle> boulders;
  bool hidden;
};

// A candidate is hidden when its sight line enters a boulder at a distance strictly below the
// candidate's own radius. A boulder of radius 2 centred 5 away is entered at 3, which is not below
// 0.4; centred 2.25 away it is entered at 0.25, which hides a radius of 0.4 but not one of exactly
// 0.25.
TEST(Occlusion, ABoulderHidesWhereTheSightEntersItWithinTheCandidatesRadius) {
  const Vec2 o{0.0, 0.0};
  // Sights shorter than 1e-05 are not normalised, so the entry is then a share of the distance to
  // the candidate. For a candidate 5e-6 away, a rim 1e-6 off is entered at 0.2 and hides with
  // radius 0.4, while a rim 3e-6 off gives 0.6 and does not. The rows with extreme sizes fix the
  // outcome where squares underflow or overflow; a filter that skips boulders by a rougher bound
  // must still reproduce those outcomes.
  const OcclusionCase cases[] = {
      {"no boulder", o, {0.4, {20.0, 0.0}}, {}, false},
      {"entered 3 from the rover: not below 0.4", o, {0.4, {20.0, 0.0}}, {{2.0, {5.0, 0.0}}}, false},
      {"entered 0.25 from the rover", o, {0.4, {20.0, 0.0}}, {{2.0, {2.25, 0.0}}}, true},
      {"entered exactly at the radius", o, {0.25, {20.0, 0.0}}, {{2.0, {2.25, 0.0}}}, false},
      {"boulder off the line", o, {0.4, {20.0, 0.0}}, {{2.0, {2.25, 5.0}}}, false},
      {"boulder behind the rover", o, {0.4, {20.0, 0.0}}, {{2.0, {-2.25, 0.0}}}, false},
      {"rover inside the boulder", o, {0.4, {20.0, 0.0}}, {{2.0, {0.5, 0.0}}}, false},
      {"rover inside, candidate inside too", o, {0.4, {1.0, 0.0}}, {{2.0, {0.5, 0.0}}}, false},
      {"rover on the rim, sight inward", o, {0.4, {20.0, 0.0}}, {{2.0, {2.0, 0.0}}}, true},
      {"rover on the rim, sight outward", o, {0.4, {-20.0, 0.0}}, {{2.0, {2.0, 0.0}}}, false},
      {"tangent sight, touching before the radius", o, {0.4, {20.0, 0.0}}, {{2.0, {0.25, 2.0}}},
       true},
      {"tangent sight, touching at the radius", o, {0.25, {20.0, 0.0}}, {{2.0, {0.25, 2.0}}},
       false},
      {"home: any boulder entered within 5", {10.0, 0.0}, homeCircle, {{1.0, {7.0, 0.0}}}, true},
      {"home: boulder entered 7 away", {10.0, 0.0}, homeCircle, {{1.0, {2.0, 0.0}}}, false},
      {"a boulder beyond the candidate still hides", o, {5.0, {3.0, 0.0}}, {{0.5, {4.0, 0.0}}},
       true},
      {"candidate on the rover: NaN hides nothing", o, {0.4, {0.0, 0.0}}, {{2.0, {2.0, 0.0}}},
       false},
      {"candidate very near: unnormalised sight, entered at 0.2 of its distance", o,
       {0.4, {5e-6, 0.0}}, {{1.0, {1.000001, 0.0}}}, true},
      {"candidate very near: entered at 0.6 of its distance", o, {0.4, {5e-6, 0.0}},
       {{1.0, {1.000003, 0.0}}}, false},
      {"one of several hides", o, {0.4, {20.0, 0.0}}, {{1.0, {5.0, 9.0}}, {2.0, {2.25, 0.0}}},
       true},
      {"a negative radius acts as its size", o, {0.4, {20.0, 0.0}}, {{-2.0, {2.25, 0.0}}}, true},
      {"a candidate of no radius is never hidden", o, {0.0, {20.0, 0.0}}, {{2.0, {2.0, 0.0}}},
       false},
      {"a candidate of endless radius: any boulder ahead", o, {inf, {20.0, 0.0}},
       {{1.0, {900.0, 0.0}}}, true},
      {"a boulder of endless radius hides nothing", o, {0.4, {20.0, 0.0}}, {{inf, {2.0, 0.0}}},
       false},
      {"a boulder of NaN radius hides nothing", o, {0.4, {20.0, 0.0}}, {{nan, {2.0, 0.0}}}, false},
      {"a sight too long to square becomes zero and hides nothing", o, {0.4, {1e300, 0.0}},
       {{2.0, {2.0, 0.0}}}, false},
      {"a boulder too large to square hides nothing, rover on its rim", o, {0.4, {20.0, 0.0}},
       {{1e200, {1e200, 0.0}}}, false},
      {"sight left unnormalised: squares underflow, t = 0 for a boulder 0.05 away", o,
       {0.01, {0x1p-537, 0.0}}, {{0.95, {1.0, 0.0}}}, true},
      {"squares underflow, t is the projection: a point 1e-300 off the line hides", o,
       {0.06e-300, {1.0, 0.0}}, {{0.0, {0.05e-300, 0.9987e-300}}}, true},
      {"a sight of exactly 1e-05 is normalised: entered 0.3 from the rover", o, {0.4, {1e-05, 0.0}},
       {{1.0, {1.3, 0.0}}}, true},
      {"squares underflow: a point boulder 1% beyond the candidate's radius hides", o,
       {5.227937488595594e-161, {2.0, 0.0}},
       {{0.0, {5.2796146480175505e-161, 1.081466192875295e-164}}}, true},
  };
  for (const OcclusionCase& row : cases) {
    // The candidate is a crater with a cell of its own, so it is no occluder and the test for a
    // boulder's own cell never applies.
    TrackedObject candidate{Crater{row.candidate}, std::make_shared<int>(1)};
    std::vector<TrackedObject> boulders;
    for (const Circle& circle : row.boulders) {
      boulders.push_back(TrackedObject{Boulder{circle}, std::make_shared<int>(1)});
    }
    // Occluders hold bare pointers to the flags, which stay valid because the `boulders` vector
    // owns the cells until the row ends.
    std::vector<Occluder> occluders;
    for (const TrackedObject& boulder : boulders) {
      occluders.push_back(Occluder{std::get<Boulder>(boulder.object).circle, boulder.visible.get()});
    }
    Pose rover;
    rover.pos = row.rover;
    // The flag is set back to 1 before each pass; otherwise a 0 left by the first pass would let
    // the second one succeed without doing anything.
    for (const auto& [name, pass] : passes) {
      *candidate.visible = 1;
      pass({&candidate}, occluders, rover);
      EXPECT_EQ(*candidate.visible, row.hidden ? 0 : 1) << name << ": " << row.description;
      // Boulders that are not candidates must keep their flags, even when one of them hides the
      // candidate.
      for (const TrackedObject& boulder : boulders) {
        EXPECT_EQ(*boulder.visible, 1) << row.description;
      }
    }
  }
}

// Seen from the rim a boulder is entered at 0, below its radius of 2, so it would hide itself if
// its own cell were not skipped. Comparing circles instead of cells would be wrong, as a twin in
// the same place does hide it.
TEST(Occlusion, ABoulderIsToldApartFromItselfByItsCellOnly) {
  const Circle circle{2.0, {2.0, 0.0}};  // the rover sits on its rim
  TrackedObject first{Boulder{circle}, std::make_shared<int>(1)};
  TrackedObject twin{Boulder{circle}, std::make_shared<int>(1)};
  Pose rover;
  OcclusionLists lists;

  hideOccludedObjects({&first}, {Occluder{circle, first.visible.get()}}, rover, lists);
  EXPECT_EQ(*first.visible, 1);

  // Each twin meets the other's circle at 0. The first is already cleared when the second is
  // tested, which shows that an occluder's current flag plays no part within the pass.
  const std::vector<Occluder> both{{circle, first.visible.get()}, {circle, twin.visible.get()}};
  hideOccludedObjects({&first, &twin}, both, rover, lists);
  EXPECT_EQ(*first.visible, 0);
  EXPECT_EQ(*twin.visible, 0) << "a boulder already hidden in this pass still hides";
}

/// Every object a candidate and every boulder an occluder, all flags 1 before the pass;
/// returns the flags the pass leaves.
std::vector<int> flagsAfter(OcclusionPass pass, std::vector<TrackedObject>& objects, Vec2 rover) {
  // Both lists point into `objects` and its cells, so the vector must not grow or shrink until the
  // pass has returned.
  std::vector<TrackedObject*> candidates;
  std::vector<Occluder> occluders;
  candidates.reserve(objects.size());
  occluders.reserve(objects.size());
  for (TrackedObject& tracked : objects) {
    *tracked.visible = 1;
    candidates.push_back(&tracked);
    if (const auto* boulder = std::get_if<Boulder>(&tracked.object)) {
      occluders.push_back(Occluder{boulder->circle, tracked.visible.get()});
    }
  }
  // Only the position is set, as occlusion depends on where the rover is and not on its heading.
  Pose pose;
  pose.pos = rover;
  pass(candidates, occluders, pose);
  std::vector<int> flags;
  flags.reserve(objects.size());
  for (const TrackedObject& tracked : objects) flags.push_back(*tracked.visible);
  return flags;
}

/// Small random worlds around the rover, crowded with the awkward cases: lines of sight
/// that graze a boulder or pass through its centre just where the candidate's radius
/// ends, the rover on rims and inside circles, twins, candidates on or next to the
/// rover, and odd numbers. Each world mixes two sizes, often far apart, so that some
/// squares underflow or overflow beside others that do not.
class SceneMaker {
 public:
  // The seed fixes the sequence of draws, so a failing world comes back on the next run.
  explicit SceneMaker(std::uint64_t seed) : random_(seed) {}

  // Both are replaced by each call of next(), so a caller must finish with one world before asking
  // for another.
  Vec2 rover;
  std::vector<TrackedObject> objects;

  // The order matters: the sizes come first because the other draws use them, then the rover
  // because circles are placed around it, then the objects one by one because later circles may
  // aim at earlier ones. `most` must be at least 1.
  void next(int most) {
    sizes_[0] = size();
    sizes_[1] = size();
    // Half the worlds spread the rover over 1000, a tenth put it at the origin, and the rest use
    // one of the world's sizes. At the origin, tiny distances to the rover are not lost in
    // rounding.
    const double spread = chance(0.5) ? 1000.0 : chance(0.2) ? 0.0 : pick();
    rover = Vec2{odd(spread * signedUnit()), odd(spread * signedUnit())};
    objects.clear();
    const int count = between(1, most);
    for (int i = 0; i < count; ++i) add(placeCircle());
  }

 private:
  // Plain arithmetic on the engine's bits: quick unoptimised, the same on every library.
  double unit() { return static_cast<double>(random_() >> 11) * 0x1p-53; }
  // unit() keeps the top 53 bits and so lies in [0, 1), which makes this [-1, 1).
  double signedUnit() { return 2.0 * unit() - 1.0; }
  bool chance(double p) { return unit() < p; }
  // Both ends are included. `high` must not be below `low`: a range one short, such as 0 to -1,
  // would divide by zero.
  int between(int low, int high) {
    return low + static_cast<int>(random_() % static_cast<std::uint64_t>(high - low + 1));
  }

  // Near 2^-540 squares just underflow, where only the filter's floor keeps a boulder in reach.
  double size() {
    // Six worlds' sizes in ten are ordinary, two lie around the point where squares underflow, and
    // two come from the whole range of a double, from its smallest positive value 2^-1074 up to
    // 2^1023.
    if (chance(0.6)) return std::ldexp(1.0, between(-12, 12));
    if (chance(0.5)) return std::ldexp(1.0, between(-548, -524));
    return std::ldexp(1.0, between(-1074, 1023));
  }
  double pick() { return sizes_[between(0, 1)]; }

  // Replaces one value in fifty, so most worlds hold a few odd numbers at most and the rest of
  // their objects still test ordinary geometry.
  double odd(double usual) {
    static constexpr double values[] = {0.0,    -0.0,  nan,    inf,    -inf,     1e300,
                                        -1e300, 1e155, -1e160, 1e-300, 4.9e-324, 0x1p-537,
                                        1e-05,  5e-06, -1e-05, 1.7e308};
    if (!chance(0.02)) return usual;
    return values[between(0, static_cast<int>(std::size(values)) - 1)];
  }

  // Only the direction is random; a distance of 0 gives `centre` itself.
  Vec2 around(Vec2 centre, double distance) {
    const double angle = 2.0 * std::numbers::pi * unit();
    return Vec2{centre.x + distance * std::cos(angle), centre.y + distance * std::sin(angle)};
  }

  // Rounding moves t by up to some 3e-8 of the distance where the sight grazes; where
  // squares underflow, by far more, so entries just beyond the filter's slack come too.
  double jitter() {
    // The result is a relative error on the entry distance. Case 0 aims exactly at the limit,
    // cases 1 and 2 miss it by less than 2^-21 and 2^-34 on either side, case 3 lands beyond it by
    // up to a half, and the default falls anywhere from 0 to twice the radius.
    const double sign = chance(0.5) ? 1.0 : -1.0;
    switch (between(0, 4)) {
      case 0: return 0.0;
      case 1: return sign * std::ldexp(1.0 + unit(), -between(22, 34));
      case 2: return sign * std::ldexp(1.0 + unit(), -between(35, 60));
      case 3: return std::ldexp(1.0 + unit(), -between(2, 20));
      default: return signedUnit();
    }
  }

  // Needs at least one object, which placeCircle checks before it leads here.
  const TrackedObject& anyObject() { return objects[between(0, int(objects.size()) - 1)]; }

  // A circle whose rim the line of sight toward an earlier object meets at about that
  // object's radius from the rover, through the circle's centre or grazing it.
  Circle entered() {
    const Circle target = objectCircle(anyObject().object);
    const Vec2 d{target.centre.x - rover.x, target.centre.y - rover.y};
    const double length = std::sqrt(d.x * d.x + d.y * d.y);
    // A target exactly on the rover has length 0, so `u` and the resulting centre become NaN. Such
    // circles are kept, since both passes must treat them alike.
    const Vec2 u{d.x / length, d.y / length};
    const double entry = std::fabs(target.radius) * (1.0 + jitter());
    const double radius = chance(0.3) ? 0.0 : pick() * unit();
    // Half the shares lie close to 1, where the sight grazes the rim and rounding moves the entry
    // most; a share of 0 would go through the centre.
    const double share = chance(0.5) ? 1.0 - std::ldexp(unit(), -between(0, 50)) : unit();
    const double offset = radius * share;
    const double side = chance(0.5) ? offset : -offset;
    // Half the chord is sqrt(radius² - offset²), so a centre that much beyond `entry` puts the
    // near rim at `entry`. With entry 0.4 and radius 2, a central hit has its centre 2.4 ahead; a
    // graze has it 0.4 ahead and 2 to the side.
    const double ahead = entry + std::sqrt(radius * radius - offset * offset);
    return Circle{radius, {rover.x + ahead * u.x - side * u.y, rover.y + ahead * u.y + side * u.x}};
  }

  // Two cases in seven aim at an earlier object and one copies an earlier circle. The first object
  // of a world has nothing to refer to, so those cases fall through to the next placement. A tenth
  // of the radii drawn here are negative, hence the fabs where a distance is needed.
  Circle placeCircle() {
    const double radius = pick() * unit() * (chance(0.1) ? -1.0 : 1.0);
    switch (between(0, 6)) {
      case 0:
      case 1:
        if (!objects.empty()) return entered();
        [[fallthrough]];
      case 2: return Circle{radius, around(rover, pick() * 3.0 * unit())};
      case 3: return Circle{radius, around(rover, std::fabs(radius))};  // rover on the rim
      case 4: return Circle{radius, around(rover, std::fabs(radius) * unit())};  // rover inside
      case 5:
        if (!objects.empty()) return objectCircle(anyObject().object);  // a twin
        [[fallthrough]];
      default: {
        // The distances sit at, below and just above 1e-05, where a sight begins to be normalised.
        const double near[] = {0.0, 1e-05, 1e-05 * unit(), 0x1p-537, 1e-05 * (1.0 + 0x1p-52)};
        const double reach = near[between(0, 4)];
        // Straight along x from a rover at 0 the distance is exactly `reach`; a random direction
        // adds the rounding of sine and cosine.
        const Vec2 at = chance(0.5) ? Vec2{rover.x + reach, rover.y} : around(rover, reach);
        return Circle{radius, at};
      }
    }
  }

  void add(Circle circle) {
    circle = Circle{odd(circle.radius), {odd(circle.centre.x), odd(circle.centre.y)}};
    // Cells and Martians are reused from world to world, which keeps the test quick.
    const std::size_t slot = objects.size();
    // Slots are handed out in order within a world, so no two of its objects share a cell. Flags
    // left over from an earlier world do no harm because flagsAfter sets them again.
    if (slot == cells_.size()) {
      cells_.push_back(std::make_shared<int>(1));
      martians_.push_back(std::make_shared<Martian>());
    }
    // Half the objects stay boulders, which keeps occluders common; Martians, craters and homes
    // take a sixth each. A Martian uses only the circle's centre, as its radius is fixed.
    WorldObject object = Boulder{circle};
    switch (between(0, 5)) {
      case 0:
        martians_[slot]->pose.pos = circle.centre;
        object = MartianObject{martians_[slot]};
        break;
      case 1: object = Crater{circle}; break;
      case 2: object = Home{}; break;  // always homeCircle
      default: break;
    }
    objects.push_back(TrackedObject{std::move(object), cells_[slot]});
  }

  // Every choice draws from this one engine, so adding or removing a draw changes all the worlds
  // after it.
  std::mt19937_64 random_;
  double sizes_[2] = {1.0, 1.0};
  std::vector<std::shared_ptr<int>> cells_;
  std::vector<std::shared_ptr<Martian>> martians_;
};

std::string describe(const SceneMaker& scene) {
  std::ostringstream text;
  // Seventeen significant digits let a printed double be read back exactly, so a failing world can
  // be rebuilt from the message.
  text << std::setprecision(17) << "rover (" << scene.rover.x << ", " << scene.rover.y << ")";
  for (const TrackedObject& tracked : scene.objects) {
    const Circle circle = objectCircle(tracked.object);
    // The letter is picked by the variant's index, so the string must follow the order of
    // WorldObject's alternatives.
    text << "\n  " << "mcbh"[tracked.object.index()] << " r " << circle.radius << " at ("
         << circle.centre.x << ", " << circle.centre.y << ")";
  }
  return text.str();
}

// Both passes see the same objects, and flagsAfter sets all flags to 1 before each, so any
// difference comes from the filter or from lists kept from earlier worlds. The first mismatch ends
// the test and prints its world.
TEST(Occlusion, FilteredPassMatchesThePairwisePassFlagForFlag) {
  SceneMaker scene(20261227);
  int hidden = 0;
  int objects = 0;
  for (int round = 0; round < 20'000; ++round) {
    scene.next(round % 1'000 == 0 ? 400 : 24);  // now and then a crowd
    const std::vector<int> expected =
        flagsAfter(hideOccludedObjectsPairwise, scene.objects, scene.rover);
    const std::vector<int> flags = flagsAfter(hideWithKeptLists, scene.objects, scene.rover);
    ASSERT_EQ(flags, expected) << "world " << round << ": " << describe(scene);
    hidden += static_cast<int>(std::count(flags.begin(), flags.end(), 0));
    objects += static_cast<int>(flags.size());
  }
  // Both outcomes must be common, or the worlds test little.
  EXPECT_GT(hidden, objects / 10);
  // Together the bounds keep the hidden share between about a tenth and nine tenths, so a change
  // to SceneMaker that makes one outcome rare is noticed.
  EXPECT_LT(hidden, objects - objects / 10);
}

// Holds a world, the ellipse for reaches 30 and 5, and lists that live through all the updates of
// one test, as repeated telemetry would use them.
class VisibilityPass : public testing::Test {
 protected:
  // Flags start at 7, a value no pass should leave, so an object that was skipped shows up in
  // flags(). The returned reference lasts only until the next call, which may move the vector.
  TrackedObject& track(WorldObject object) {
    world.trackedObjects.push_back(TrackedObject{std::move(object), std::make_shared<int>(7)});
    return world.trackedObjects.back();
  }
  std::vector<int> flags() const {
    std::vector<int> result;
    for (const TrackedObject& tracked : world.trackedObjects) result.push_back(*tracked.visible);
    return result;
  }

  World world;
  ViewEllipse ellipse = ellipseOf(30.0, 5.0);
  VisibilityLists lists;
};

// The rover looks toward negative x, so its view runs from x = 15 behind it to x = -20 ahead. The
// near boulder is entered at 10 - 7 - 1 = 2, below home's radius of 5 but not below the Martian's
// 0.4.
TEST_F(VisibilityPass, EveryFlagIsRewrittenThenOccludedObjectsCleared) {
  world.vehiclePose = roverAt({10.0, 0.0}, 180.0);  // the ellipse's centre at (-2.5, 0)
  auto martian = std::make_shared<Martian>();
  martian->pose.pos = Vec2{-5.0, 0.0};
  track(MartianObject{martian});       // the near boulder is entered 2 away: not below 0.4
  track(Home{});            // the near boulder is entered below 5: hidden
  track(Crater{{1.0, {0.0, 20.0}}});   // outside the ellipse
  track(Boulder{{1.0, {7.0, 0.0}}});   // the near boulder
  track(Boulder{{1.0, {0.0, 3.0}}});   // its sight grazes the near boulder beyond 1
  track(Boulder{{1.0, {40.0, 0.0}}});  // out of view
  track(Crater{{0.1, {9.0, 0.05}}});
  updateVisibility(world, ellipse, lists);
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0, 1, 1, 0, 1}));

  // The list is read afresh: without the near boulder home shows again.
  martian->pose.pos = Vec2{-50.0, 0.0};
  // Index 3 is the near boulder. Home's flag must return from 0 to 1, while the Martian, now
  // beyond x = -20, must drop to 0.
  world.trackedObjects.erase(world.trackedObjects.begin() + 3);
  updateVisibility(world, ellipse, lists);
  EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(VisibilityPass, AnEmptyListWritesNothing) {
  updateVisibility(world, ellipse, lists);
  EXPECT_TRUE(world.trackedObjects.empty());
}

}  // namespace
