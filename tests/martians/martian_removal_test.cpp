/*
 * Checks removeMartian on the two kinds of list it accepts, plain Martians and tracked objects
 * that mix Martians with obstacles. In both, the first entry with the sought index is left out of
 * a returned copy, the order of the rest is kept, and a missing index is a failure.
 */
#include "martians/martian_removal.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/errors.h"
#include "failure_expect.h"

namespace {

// Makes a new object on each call, so two results with the same index are equal only by index.
MartianRef martian(std::int32_t index) {
  auto m = std::make_shared<Martian>();
  m->index = index;
  return m;
}

std::vector<std::int32_t> indices(const std::vector<MartianRef>& live) {
  std::vector<std::int32_t> out;
  for (const MartianRef& m : live) out.push_back(m->index);
  return out;
}

TrackedObject tracked(WorldObject object, int visible) {
  return {std::move(object), std::make_shared<int>(visible)};
}

// The type of the list selects the overload, and both must fail with the same message.
void expectMissing(const auto& list, const Martian& sought) {
  expectFailure([&] { removeMartian(list, sought); }, "enemy not in list");
}

TEST(RemoveMartian, LiveListDropsTheFirstMatchByIndex) {
  const std::vector<MartianRef> live{martian(0), martian(1), martian(2)};
  EXPECT_EQ(indices(removeMartian(live, *martian(1))), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(indices(live), (std::vector<std::int32_t>{0, 1, 2}));

  // Matching is by index, not identity, and stops at the first.
  const std::vector<MartianRef> twice{martian(5), martian(7), martian(5)};
  const std::vector<MartianRef> rest = removeMartian(twice, *martian(5));
  ASSERT_EQ(rest.size(), 2u);
  // These compare pointers, which tells the two Martians of index 5 apart: the later one must
  // survive.
  EXPECT_EQ(rest[0], twice[1]);
  EXPECT_EQ(rest[1], twice[2]);

  EXPECT_TRUE(removeMartian(std::vector<MartianRef>{martian(3)}, *martian(3)).empty());
}

TEST(RemoveMartian, TrackedListKeepsObstaclesAndFlags) {
  const MartianRef m0 = martian(0);
  const MartianRef m1 = martian(1);
  const std::vector<TrackedObject> list{
      tracked(MartianObject{m0}, 1), tracked(MartianObject{m1}, 0),
      tracked(Home{}, 1), tracked(Crater{{2.0, {3, 4}}}, 0), tracked(Boulder{{1.0, {9, 9}}}, 1)};
  const std::vector<TrackedObject> rest = removeMartian(list, *m0);
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_EQ(std::get<MartianObject>(rest[0].object).martian, m1);
  EXPECT_TRUE(std::holds_alternative<Home>(rest[1].object));
  EXPECT_TRUE(std::holds_alternative<Crater>(rest[2].object));
  EXPECT_TRUE(std::holds_alternative<Boulder>(rest[3].object));
  // Compares the shared pointers and not the ints, so the copy must carry the same flag cell. The
  // offset of 1 is the removed first entry.
  for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(rest[i].visible, list[i + 1].visible);
  EXPECT_EQ(list.size(), 5u);

  const std::vector<TrackedObject> obstaclesOnly = removeMartian(rest, *m1);
  ASSERT_EQ(obstaclesOnly.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<Home>(obstaclesOnly[0].object));
}

TEST(RemoveMartian, MissingMartianFails) {
  expectMissing(std::vector<MartianRef>{}, *martian(0));
  expectMissing(std::vector<MartianRef>{martian(0), martian(2)}, *martian(1));
  expectMissing(std::vector<TrackedObject>{}, *martian(0));
  // The home entry has no index and must be passed over, not matched.
  expectMissing(std::vector<TrackedObject>{tracked(MartianObject{martian(2)}, 1),
                                           tracked(Home{}, 1)},
                *martian(1));
}

}  // namespace
