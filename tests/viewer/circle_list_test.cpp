/*
 * Checks the discs compiled into display lists, from the table of unit circle points to the
 * recorded GL calls. A disc is a triangle fan: its centre, twenty rim points and the first rim
 * point again. The colour is returned by compileCircle and not recorded in the list. The last test
 * covers the narrowing of double coordinates to float.
 */
#include "viewer/circle_list.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "recording_gl.h"

namespace {

// The vertex2f arguments of a recorded list, in order.
std::vector<FloatPair> vertices(const RecordingGl& gl) {
  std::vector<FloatPair> points;
  for (const GlCall& call : gl.calls) {
    if (call.name == "glVertex2f") {
      points.push_back({static_cast<float>(call.args[0]), static_cast<float>(call.args[1])});
    }
  }
  return points;
}

TEST(CircleListTest, UnitPointsFollowTheFloatRecurrence) {
  // The expected values include the rounding error that builds up along the recurrence: a quarter
  // turn, point 5, would ideally be (0, 1), yet its y is 1.0000001.
  const struct {
    int index;
    FloatPair point;
  } rows[] = {
      {0, {1.0F, 0.0F}},
      {1, {0.95105654F, 0.309017F}},
      {2, {0.80901706F, 0.5877853F}},
      {5, {9.924845e-09F, 1.0000001F}},
      {10, {-1.0000002F, -1.6988007e-08F}},
      {15, {7.0631625e-09F, -1.0000004F}},
      {19, {0.95105696F, -0.30901715F}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(unitCirclePoints()[row.index], row.point) << "P" << row.index;
  }
}

TEST(CircleListTest, ListHoldsOneFanOfTwentyTrianglesAndNoColour) {
  RecordingGl gl;
  compileCircle(gl, 7, Crater{{2.0, {10.25, -3.5}}});
  std::vector<std::string> expected = {"glNewList 7 4864", "glBegin 6"};
  // 22 vertices are the centre, 20 rim points and the repeated first one, which closes the
  // twentieth triangle.
  expected.insert(expected.end(), 22, "glVertex2f");
  expected.insert(expected.end(), {"glEnd", "glEndList"});
  std::vector<std::string> names = gl.lines();
  for (std::string& name : names) {
    // Coordinates are cut off here, so this test compares only the order and number of calls.
    if (name.rfind("glVertex2f", 0) == 0) name = "glVertex2f";
  }
  EXPECT_EQ(names, expected);
}

TEST(CircleListTest, DiscsTakeTheirCentreRadiusAndColour) {
  // A rim vertex is the centre plus the radius times a unit point. For the crater, the second one
  // is 10.25 + 2 * 0.95105654 = 12.152113 and -3.5 + 2 * 0.309017 = -2.881966.
  const struct {
    const char* description;
    Obstacle obstacle;
    FloatPair centre, firstRim, secondRim;
    Colour colour;
  } rows[] = {
      {"home, from homeCircle", Home{},
       {0.0F, 0.0F}, {5.0F, 0.0F}, {4.755283F, 1.545085F}, {0.0F, 1.0F, 0.0F}},
      {"crater", Crater{{2.0, {10.25, -3.5}}}, {10.25F, -3.5F}, {12.25F, -3.5F},
       {12.152113F, -2.881966F}, {0.5F, 0.25F, 0.0F}},
      {"boulder", Boulder{{1.0, {0.0, 0.0}}}, {0.0F, 0.0F}, {1.0F, 0.0F},
       {0.95105654F, 0.309017F}, {0.4F, 0.4F, 0.4F}},
      {"negative radius mirrors the disc", Crater{{-2.0, {0.0, 0.0}}}, {0.0F, 0.0F},
       {-2.0F, 0.0F}, {-1.9021131F, -0.618034F}, {0.5F, 0.25F, 0.0F}},
  };
  for (const auto& row : rows) {
    RecordingGl gl;
    const Colour colour = compileCircle(gl, 1, row.obstacle);
    const std::vector<FloatPair> points = vertices(gl);
    ASSERT_EQ(points.size(), 22U) << row.description;
    EXPECT_EQ(points[0], row.centre) << row.description;
    EXPECT_EQ(points[1], row.firstRim) << row.description;
    EXPECT_EQ(points[2], row.secondRim) << row.description;
    EXPECT_EQ(points[21], points[1]) << row.description << ": closes on the first rim vertex";
    EXPECT_EQ(colour, row.colour) << row.description;
  }
}

TEST(CircleListTest, ZeroRadiusPutsEveryVertexOnTheCentre) {
  RecordingGl gl;
  compileCircle(gl, 1, Boulder{{0.0, {1.5, 2.5}}});
  for (const FloatPair& point : vertices(gl)) EXPECT_EQ(point, (FloatPair{1.5F, 2.5F}));
}

TEST(CircleListTest, ToFloatPairRoundsToNearestInEveryModeAndKeepsTheMode) {
  // 1 + 2^-24 lies halfway between two floats: ties to even gives 1; 1 + 3 * 2^-25 is nearer 1 + 2^-23.
  const Vec2 point{1.0 + 0x1p-24, -(1.0 + 3 * 0x1p-25)};
  // A conversion that followed the current mode would fail here: under FE_UPWARD, for instance, x
  // would become 1 + 2^-23 and y would become -1.
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    const FloatPair pair = toFloatPair(point);
    EXPECT_EQ(std::fegetround(), mode);
    // The mode belongs to the thread and would otherwise carry over into the comparison and later
    // tests.
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(pair, (FloatPair{1.0F, -(1.0F + 0x1p-23F)})) << "mode " << mode;
  }
}

}  // namespace
