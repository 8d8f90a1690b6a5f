/*
 * Checks how steering commands from a client change a ControlState, and how input left over at a
 * round start is dropped. The first tests hand single commands to applyCommands; the others send
 * text with ";" after each command through a SocketPair and let pollCommands or
 * discardPendingInput take it from a CommandReader. The reader holds unread and half-received
 * commands between calls, so a test keeps one reader for its whole connection. An empty command
 * ends a poll or a discard and leaves what follows it for the next call.
 */
#include "net/steering_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_socket_pair.h"
#include "platform/errors.h"
#include "failure_expect.h"

namespace {

struct GrammarCase {
  const char* description;
  ControlState start;
  std::vector<std::string> commands;
  ControlState expected;
};

TEST(ApplyCommands, StepsEachComponentAndSaturatesAtItsBound) {
  // The first component is the turn, from -2 to 2, which "l" raises and "r" lowers; the second is
  // the acceleration, from -1 to 1, which "a" raises and "b" lowers.
  const GrammarCase cases[] = {
      {"a", {0, 0}, {"a"}, {0, 1}},
      {"b", {0, 0}, {"b"}, {0, -1}},
      {"l", {0, 0}, {"l"}, {1, 0}},
      {"r", {0, 0}, {"r"}, {-1, 0}},
      {"al", {0, 0}, {"al"}, {1, 1}},
      {"ar", {0, 0}, {"ar"}, {-1, 1}},
      {"bl", {0, 0}, {"bl"}, {1, -1}},
      {"br", {0, 0}, {"br"}, {-1, -1}},
      {"a at its bound", {0, 1}, {"a"}, {0, 1}},
      {"b at its bound", {0, -1}, {"b"}, {0, -1}},
      {"l at the hard turn", {2, 0}, {"l"}, {2, 0}},
      {"r at the hard turn", {-2, 0}, {"r"}, {-2, 0}},
      {"al saturates the turn only", {2, 0}, {"al"}, {2, 1}},
      {"br saturates the acceleration only", {-1, -1}, {"br"}, {-2, -1}},
      {"saturation per command, not on a sum", {0, 0}, {"l", "l", "l", "a"}, {2, 1}},
      {"a then b from the bound", {0, 1}, {"a", "b"}, {0, 0}},
      {"right through to hard right", {2, 1}, {"r", "r", "r", "r", "r", "b", "b", "b"}, {-2, -1}},
  };
  for (const GrammarCase& c : cases) {
    SCOPED_TRACE(c.description);
    ControlState control = c.start;
    // Each command is bounded before the next one applies. From {0, 1}, "a" stays at 1 and "b"
    // then gives 0, where bounding only the sum 1 + 1 - 1 would give 1.
    for (const std::string& command : c.commands) applyCommands(command, control);
    EXPECT_EQ(control, c.expected);
  }
}

// The command is a std::string because one row is a single zero byte, which a plain C string would
// turn into an empty command.
struct IllegalCase {
  std::string command;
  std::string shown;  // as the failure line writes it
};

TEST(ApplyCommands, RejectsAnyOtherCommandWithItsEscapedLine) {
  // Letters are case-sensitive and the acceleration letter comes first, so "al" is legal and "la"
  // is not. Byte 0xE9 is shown by its decimal value, 233.
  const IllegalCase cases[] = {
      {"A", "A"},       {"L", "L"},      {"AL", "AL"},     {"la", "la"},
      {"ra", "ra"},     {"lb", "lb"},    {"rb", "rb"},     {"aa", "aa"},
      {"ll", "ll"},     {"alr", "alr"},  {"abcd", "abcd"}, {" a", " a"},
      {"a ", "a "},     {"a\n", "a\\n"}, {"\na", "\\na"},  {"x", "x"},
      {"\"", "\\\""},   {"a\\", "a\\\\"},
      {"\x1b[2J", "\\^[[2J"},  // an escape sequence must not reach the terminal
      {std::string("\0", 1), "\\^@"},
      {"\xe9", "\\233"},
  };
  for (const IllegalCase& c : cases) {
    SCOPED_TRACE(c.shown);
    // Neither component starts at zero, so a rejected command that reset the state would show in
    // both.
    ControlState control{1, -1};
    expectFailure([&] { applyCommands(c.command, control); },
                  "illegal command \"" + c.shown + "\"");
    EXPECT_EQ(control, (ControlState{1, -1}));
  }
}

TEST(PollCommands, AppliesWaitingCommandsInOrderUpToTheFirstEmpty) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  ControlState control = idleControl;
  // The first poll takes "l;l;l;a;" and the empty command after it, with the third "l" held at the
  // bound of 2. The "r" waits for the second poll, which lowers the turn to 1.
  pair.send("l;l;l;a;;r;");
  pollCommands(reader, control);
  EXPECT_EQ(control, (ControlState{2, 1}));
  pollCommands(reader, control);
  EXPECT_EQ(control, (ControlState{1, 1}));
  pollCommands(reader, control);  // nothing waiting
  EXPECT_EQ(control, (ControlState{1, 1}));
}

TEST(PollCommands, StopsReceivingAtTheAllowanceAndKeepsItsCutCommand) {
  // The first receive takes 1024 bytes, the whole allowance: 510 "b", an "a" and the cut
  // beginning "al".
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  ControlState control = idleControl;
  // 1020 bytes of "b;", 2 of "a;" and 2 of "al" make exactly 1024, so the ";" that ends "al"
  // arrives only with the second receive. A change to any of these lengths moves the cut.
  pair.send(repeated("b;", 510) + "a;al" + ";l;l;l;");
  pollCommands(reader, control);
  // The run of "b" holds the acceleration at -1 and the "a" lifts it to 0. A turn of 1 here would
  // mean that the cut "al" had been applied early.
  EXPECT_EQ(control, (ControlState{0, 0})) << "the commands after the first receive waited";
  pollCommands(reader, control);
  EXPECT_EQ(control, (ControlState{2, 1})) << "\"al\" joined with its \";\", then three l";
}

TEST(PollCommands, KeepsEarlierCommandsBeforeAnIllegalOne) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  ControlState control = idleControl;
  // The legal "a" and "l" stay applied when the third command fails, and the "r" behind it is not
  // reached; it would have brought the turn back to 0.
  pair.send("a;l;\nl;r;");
  expectFailure([&] { pollCommands(reader, control); }, "illegal command \"\\nl\"");
  EXPECT_EQ(control, (ControlState{1, 1}));
}

// `rounds` needs at least one entry, because the test always sends the last one separately. An
// empty `left` skips the reading afterwards, while a list without elements demands that nothing is
// left.
struct DiscardCase {
  const char* description;
  std::vector<std::string> rounds;  // what the client sends before each round start's discard
  bool clientCloses;                // after those bytes, before the last discard
  std::string failure;              // of the last discard; "" when it returns
  std::string later;                // what the client sends after the discards
  std::optional<std::vector<std::string>> left;  // the commands then read, when readable
};

TEST(DiscardPendingInput, DropsUpToTheFirstEmptyCommandWithinItsBudget) {
  // Named because a bare {} in a row would make the optional empty and so skip the check.
  const std::vector<std::string> noneLeft;
  const DiscardCase cases[] = {
      {"999 waiting commands dropped silently", {repeated("a;", 999)}, false, "", "", noneLeft},
      {"fails at the 1000th and reads no further", {repeated("b;", 1500)}, false,
       "excessive input", "", times(500, "b")},
      {"exactly a thousand already fails", {repeated("r;", 1000)}, false, "excessive input", "",
       noneLeft},
      {"each round start has its own budget", {repeated("l;", 600), repeated("l;", 600)}, false,
       "", "", noneLeft},
      {"illegal commands dropped without a failure", {"A;xyz;la;\n;"}, false, "", "", noneLeft},
      {"stops at an empty command and leaves the rest to the poll", {"a;;l;"}, false, "", "",
       std::vector<std::string>{"l"}},
      {"an incomplete command is kept for the round", {"r;a"}, false, "", "l;",
       std::vector<std::string>{"al"}},
      {"the reader's overlong command", {"a;abcde;"}, false, "bogus command exceeds max length",
       "", std::nullopt},
      {"the client's end after its commands", {"a;b;"}, true, "EOF on socket", "", std::nullopt},
  };
  for (const DiscardCase& c : cases) {
    SCOPED_TRACE(c.description);
    SocketPair pair;
    CommandReader reader(pair.serverFd);
    // Only the last discard may fail. The budget counts per call: two rounds of 600 pass although
    // together they exceed 1000.
    for (std::size_t i = 0; i + 1 < c.rounds.size(); ++i) {
      pair.send(c.rounds[i]);
      discardPendingInput(reader);
    }
    pair.send(c.rounds.back());
    if (c.clientCloses) pair.closeClient();
    if (!c.failure.empty()) {
      expectFailure([&] { discardPendingInput(reader); }, c.failure);
    } else {
      // A discard that succeeds must also print nothing, even for illegal commands, so stderr is
      // captured around this one call.
      testing::internal::CaptureStderr();
      discardPendingInput(reader);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    if (!c.left) continue;
    pair.send(c.later);
    std::vector<std::string> left;
    // An empty result ends the loop, which is what the reader gives once nothing complete is
    // waiting. In the row with "r;a", the later "l;" completes the kept "a" to "al".
    for (std::string command; !(command = readCommand(reader)).empty();) left.push_back(command);
    EXPECT_EQ(left, *c.left);
  }
}

}  // namespace
