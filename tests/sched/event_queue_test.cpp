#include "sched/event_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Entries are told apart by their case: a..g stand for the seven cases in declaration order.
Event labelled(char label) {
  switch (label) {
    case 'a': return NextRound{};
    case 'b': return VehicleStep{};
    case 'c': return MartianStep{};
    case 'd': return TelemetryTick{};
    case 'e': return CommandPoll{};
    case 'f': return ExtraTelemetry{};
    default: return TimeLimit{};
  }
}

char labelOf(const Event& event) { return static_cast<char>('a' + event.index()); }

std::string drain(EventQueue& queue) {
  std::string order;
  while (!queue.isEmpty()) order += labelOf(queue.removeMinEvent().event);
  return order;
}

TEST(EventQueue, EmptyAndSingle) {
  EventQueue queue;
  EXPECT_TRUE(queue.isEmpty());
  queue.insertEvent({7, labelled('a')});
  EXPECT_FALSE(queue.isEmpty());
  EXPECT_EQ(queue.firstEntry().time, 7);
  EXPECT_EQ(queue.removeMinEvent().time, 7);
  EXPECT_TRUE(queue.isEmpty());
}

TEST(EventQueue, DifferentTimesLeaveInTimeOrder) {
  EventQueue queue;
  queue.insertEvent({30, labelled('c')});
  queue.insertEvent({10, labelled('a')});
  queue.insertEvent({20, labelled('b')});
  EXPECT_EQ(drain(queue), "abc");
}

TEST(EventQueue, EqualTimesFollowTheTreeRules) {
  struct Case {
    const char* description;
    std::string inserted;
    std::string removed;
  };
  const Case cases[] = {
      {"three", "abc", "cba"},
      {"four", "abcd", "dabc"},
      {"five", "abcde", "ebadc"},
  };
  for (const Case& c : cases) {
    EventQueue queue;
    for (char label : c.inserted) queue.insertEvent({5, labelled(label)});
    EXPECT_EQ(drain(queue), c.removed) << c.description;
  }
}

TEST(EventQueue, ManyEntriesLeaveSortedAndClearEmpties) {
  EventQueue queue;
  std::vector<SimTime> times;
  for (int i = 0; i < 200; ++i) queue.insertEvent({(i * 7919) % 101, labelled('a')});
  SimTime previous = -1;
  for (int i = 0; i < 100; ++i) {
    SimTime t = queue.removeMinEvent().time;
    EXPECT_LE(previous, t);
    previous = t;
  }
  queue.clearEvents();
  EXPECT_TRUE(queue.isEmpty());
}

// The round's five insertions, then every periodic entry re-inserted at its own
// time plus its period: the order inside each instant is the one the client sees.
TEST(EventQueue, RoundScheduleOrderPerInstant) {
  const SimTime ms = 1'000'000;
  EventQueue queue;
  queue.insertEvent({0, TelemetryTick{100 * ms, nullptr}});
  queue.insertEvent({50 * ms, CommandPoll{50 * ms, nullptr}});
  queue.insertEvent({10 * ms, MartianStep{50 * ms, nullptr}});
  queue.insertEvent({10 * ms, VehicleStep{10 * ms, nullptr}});
  queue.insertEvent({100'000 * ms, TimeLimit{}});

  auto period = [](const Event& e) -> SimTime {
    if (auto* v = std::get_if<VehicleStep>(&e)) return v->period;
    if (auto* m = std::get_if<MartianStep>(&e)) return m->period;
    if (auto* t = std::get_if<TelemetryTick>(&e)) return t->period;
    return std::get<CommandPoll>(e).period;
  };
  // V vehicle, M martian, T telemetry, P poll.
  auto letter = [](const Event& e) { return "?VMTP"[e.index()]; };
  auto expected = [](SimTime k) -> std::string {
    if (k == 0) return "T";
    if (k == 10) return "VM";
    if (k % 100 == 0) return "VTP";
    if (k % 100 == 50) return "VP";
    if (k % 50 == 10) return "MV";
    return "V";
  };
  for (SimTime k = 0; k <= 2000; k += 10) {
    std::string order;
    while (queue.firstEntry().time == k * ms) {
      QueueEntry entry = queue.removeMinEvent();
      order += letter(entry.event);
      queue.insertEvent({entry.time + period(entry.event), entry.event});
    }
    ASSERT_EQ(order, expected(k)) << "at " << k << " ms";
  }
}

}  // namespace
