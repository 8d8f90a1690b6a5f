/*
 * Pins down the order in which the event queue hands out its entries, above all among entries with
 * equal times. Small cases fix the rule for ties, then roundOrder replays a round's schedule by
 * removing each due entry and putting periodic ones back one period later. Ties depend on the
 * history of insertions and removals, so changing the order of insertions can change the expected
 * strings.
 */
#include "sched/event_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "millis.h"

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

// Works because the letters follow the variant's declaration order; reordering the cases would
// break both this and labelled.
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

// Ties leave neither in insertion order nor simply reversed: three entries come out backwards, but
// with four the last leaves first and the others follow in insertion order. The result is fixed,
// so it can be compared exactly.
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
  // The factor shares no divisor with 101, so the times run through 0 to 100 in scrambled order
  // and nearly all occur twice.
  for (int i = 0; i < 200; ++i) queue.insertEvent({(i * 7919) % 101, labelled('a')});
  SimTime previous = -1;
  // Only half the entries are removed, which leaves a hundred for clearEvents to drop.
  for (int i = 0; i < 100; ++i) {
    SimTime t = queue.removeMinEvent().time;
    EXPECT_LE(previous, t);
    previous = t;
  }
  queue.clearEvents();
  EXPECT_TRUE(queue.isEmpty());
}

// The round's five insertions, then every periodic entry re-inserted at its own
// time plus its period (a vehicle step at `bounceAt` inserting an extra telemetry
// at its own time first): the order inside each instant is the one the client sees.
std::vector<std::string> roundOrder(SimTime limit, SimTime bounceAt, SimTime until) {
  EventQueue queue;
  queue.insertEvent({0, TelemetryTick{100 * ms, nullptr}});
  queue.insertEvent({50 * ms, CommandPoll{50 * ms, nullptr}});
  queue.insertEvent({10 * ms, MartianStep{50 * ms, nullptr}});
  queue.insertEvent({10 * ms, VehicleStep{10 * ms, nullptr}});
  queue.insertEvent({limit * ms, TimeLimit{}});
  // Zero marks an event that happens once and is not put back.
  auto period = [](const Event& e) -> SimTime {
    if (auto* v = std::get_if<VehicleStep>(&e)) return v->period;
    if (auto* m = std::get_if<MartianStep>(&e)) return m->period;
    if (auto* t = std::get_if<TelemetryTick>(&e)) return t->period;
    if (auto* p = std::get_if<CommandPoll>(&e)) return p->period;
    return 0;
  };
  std::vector<std::string> instants;
  // Starts, periods and limits are all multiples of 10 ms, so stepping by 10 visits each instant
  // at which something is due.
  for (SimTime k = 0; k <= until; k += 10) {
    std::string order;
    while (!queue.isEmpty() && queue.firstEntry().time == k * ms) {
      QueueEntry entry = queue.removeMinEvent();
      // The letter is picked by variant index; the question mark belongs to NextRound, which this
      // schedule does not contain.
      order += "?VMTPXL"[entry.event.index()];
      // The extra entry goes in before the step's own next one, and at the current time, so the
      // inner loop still removes it within this instant.
      if (std::holds_alternative<VehicleStep>(entry.event) && k == bounceAt) {
        queue.insertEvent({entry.time, ExtraTelemetry{}});
      }
      SimTime next = period(entry.event);
      if (next > 0) queue.insertEvent({entry.time + next, entry.event});
    }
    instants.push_back(order);
  }
  return instants;
}

// V vehicle step, M Martian step, T telemetry tick, P command poll, X extra telemetry.
TEST(EventQueue, RoundScheduleOrderPerInstant) {
  // The first joint instant, 10 ms, gives VM, but from 60 ms on the pair comes out as MV, so 10
  // needs its own case ahead of the general rule.
  auto expected = [](SimTime k) -> std::string {
    if (k == 0) return "T";
    if (k == 10) return "VM";
    if (k % 100 == 0) return "VTP";
    if (k % 100 == 50) return "VP";
    if (k % 50 == 10) return "MV";
    return "V";
  };
  // A limit of 100 s lies beyond the 3 s examined and -1 matches no instant, so neither a limit
  // nor a bounce disturbs the pattern.
  std::vector<std::string> order = roundOrder(100'000, -1, 3000);
  for (SimTime k = 0; k <= 3000; k += 10) {
    ASSERT_EQ(order[static_cast<std::size_t>(k / 10)], expected(k)) << "at " << k << " ms";
  }
}

TEST(EventQueue, TimeLimitInstant) {
  struct Case {
    const char* description;
    SimTime limit;
    std::string last;  // the instant of the limit, up to the limit itself
  };
  const Case cases[] = {
      {"10 ms", 10, "MVL"},   {"20 ms", 20, "L"},      {"30 ms", 30, "VL"},
      {"50 ms", 50, "VPL"},   {"60 ms", 60, "ML"},     {"100 ms", 100, "VTL"},
      {"150 ms", 150, "VL"},  {"200 ms", 200, "VTL"},  {"0 ms", 0, "L"},
  };
  for (const Case& c : cases) {
    std::string at = roundOrder(c.limit, -1, c.limit)[static_cast<std::size_t>(c.limit / 10)];
    // What follows L is cut off, since the replay itself does not stop at the limit. At 150 ms a
    // poll is due too, but it comes after the limit and so is not expected.
    EXPECT_EQ(at.substr(0, at.find('L') + 1), c.last) << c.description;
  }
}

// Without the bounce these instants read VP, MV and VTP. One additional entry at 50 ms also swaps
// the ties at 60 and 100 ms, long after it has left the queue.
TEST(EventQueue, ExtraTelemetryShiftsLaterTies) {
  std::vector<std::string> order = roundOrder(100'000, 50, 100);
  EXPECT_EQ(order[5], "VXP");
  EXPECT_EQ(order[6], "VM");
  EXPECT_EQ(order[10], "VPT");
}

}  // namespace
