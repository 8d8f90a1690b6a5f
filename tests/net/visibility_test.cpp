#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "martians/martian.h"
#include "net/visibility.h"
#include "platform/constants.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

ViewEllipse ellipseOf(double front, double rear) {
  MotionParams params;
  params.frontView = front;
  params.rearView = rear;
  return makeViewEllipse(params);
}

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
  const Vec2 centre{rover.pos.x + ellipse.offset * rover.dirVec.x,
                    rover.pos.y + ellipse.offset * rover.dirVec.y};
  return inViewEllipse(circle, centre, rover.heading * ellipse.degToRad, ellipse);
}

TEST(ViewEllipse, RoverSitsAtAFocus) {
  const ViewEllipse ellipse = ellipseOf(30.0, 5.0);
  EXPECT_EQ(ellipse.along, 17.5);
  EXPECT_EQ(ellipse.offset, 12.5);
  EXPECT_EQ(ellipse.across, std::sqrt(17.5 * 17.5 - 12.5 * 12.5));
  EXPECT_EQ(ellipse.degToRad, 3.141592653589793 / 180.0);

  const ViewEllipse behind = ellipseOf(5.0, 30.0);
  EXPECT_EQ(behind.offset, -12.5);
  EXPECT_TRUE(std::isnan(ellipseOf(10.0, -2.0).across));
}

struct EllipseCase {
  const char* description;
  double front, rear;
  Pose rover;
  Circle object;
  bool visible;
};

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

TEST(ViewEllipse, ObjectCircles) {
  auto martian = std::make_shared<Martian>();
  martian->pose.pos = Vec2{3.0, -4.0};
  EXPECT_EQ(objectCircle(MartianObject{martian}), (Circle{0.4, {3.0, -4.0}}));
  EXPECT_EQ(objectCircle(Home{}), homeCircle);
  EXPECT_EQ(objectCircle(Boulder{{1.5, {2.0, 3.0}}}), (Circle{1.5, {2.0, 3.0}}));
  EXPECT_EQ(objectCircle(Crater{{2.5, {-2.0, 3.0}}}), (Circle{2.5, {-2.0, 3.0}}));
}

struct OcclusionCase {
  const char* description;
  Vec2 rover;
  Circle candidate;
  std::vector<Circle> boulders;
  bool hidden;
};

TEST(Occlusion, ABoulderHidesWhereTheSightEntersItWithinTheCandidatesRadius) {
  const Vec2 o{0.0, 0.0};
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
  };
  for (const OcclusionCase& row : cases) {
    TrackedObject candidate{Crater{row.candidate}, std::make_shared<int>(1)};
    std::vector<TrackedObject> boulders;
    for (const Circle& circle : row.boulders) {
      boulders.push_back(TrackedObject{Boulder{circle}, std::make_shared<int>(1)});
    }
    std::vector<Occluder> occluders;
    for (const TrackedObject& boulder : boulders) {
      occluders.push_back(Occluder{std::get<Boulder>(boulder.object).circle, boulder.visible.get()});
    }
    Pose rover;
    rover.pos = row.rover;
    hideOccludedObjects({&candidate}, occluders, rover);
    EXPECT_EQ(*candidate.visible, row.hidden ? 0 : 1) << row.description;
    for (const TrackedObject& boulder : boulders) EXPECT_EQ(*boulder.visible, 1) << row.description;
  }
}

TEST(Occlusion, ABoulderIsToldApartFromItselfByItsCellOnly) {
  const Circle circle{2.0, {2.0, 0.0}};  // the rover sits on its rim
  TrackedObject first{Boulder{circle}, std::make_shared<int>(1)};
  TrackedObject twin{Boulder{circle}, std::make_shared<int>(1)};
  Pose rover;

  hideOccludedObjects({&first}, {Occluder{circle, first.visible.get()}}, rover);
  EXPECT_EQ(*first.visible, 1);

  const std::vector<Occluder> both{{circle, first.visible.get()}, {circle, twin.visible.get()}};
  hideOccludedObjects({&first, &twin}, both, rover);
  EXPECT_EQ(*first.visible, 0);
  EXPECT_EQ(*twin.visible, 0) << "a boulder already hidden in this pass still hides";
}

class VisibilityPass : public testing::Test {
 protected:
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
};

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
  updateVisibility(world, ellipse);
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0, 1, 1, 0, 1}));

  // The list is read afresh: without the near boulder home shows again.
  martian->pose.pos = Vec2{-50.0, 0.0};
  world.trackedObjects.erase(world.trackedObjects.begin() + 3);
  updateVisibility(world, ellipse);
  EXPECT_EQ(flags(), (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST_F(VisibilityPass, AnEmptyListWritesNothing) {
  updateVisibility(world, ellipse);
  EXPECT_TRUE(world.trackedObjects.empty());
}

}  // namespace
