#include "net/steering_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_socket_pair.h"
#include "platform/errors.h"
#include "../support/failure_expect.h"

namespace {

struct GrammarCase {
  const char* description;
  ControlState start;
  std::vector<std::string> commands;
  ControlState expected;
};

TEST(ApplyCommands, StepsEachComponentAndSaturatesAtItsBound) {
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
    for (const std::string& command : c.commands) applyCommands(command, control);
    EXPECT_EQ(control, c.expected);
  }
}

struct IllegalCase {
  std::string command;
  std::string shown;  // as the failure line writes it
};

TEST(ApplyCommands, RejectsAnyOtherCommandWithItsEscapedLine) {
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
  pair.send(repeated("b;", 510) + "a;al" + ";l;l;l;");
  pollCommands(reader, control);
  EXPECT_EQ(control, (ControlState{0, 0})) << "the commands after the first receive waited";
  pollCommands(reader, control);
  EXPECT_EQ(control, (ControlState{2, 1})) << "\"al\" joined with its \";\", then three l";
}

TEST(PollCommands, KeepsEarlierCommandsBeforeAnIllegalOne) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  ControlState control = idleControl;
  pair.send("a;l;\nl;r;");
  expectFailure([&] { pollCommands(reader, control); }, "illegal command \"\\nl\"");
  EXPECT_EQ(control, (ControlState{1, 1}));
}

// Expects `discardPendingInput` to fail with `message` and its line.
void expectDiscardFailure(CommandReader& reader, const std::string& message) {
  expectFailure([&] { discardPendingInput(reader); }, message);
}

TEST(DiscardPendingInput, Drops999WaitingCommandsSilently) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  pair.send(repeated("a;", 999));
  testing::internal::CaptureStderr();
  discardPendingInput(reader);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(readCommand(reader), "");
}

TEST(DiscardPendingInput, FailsAtThe1000thAndReadsNoFurther) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  pair.send(repeated("b;", 1500));
  expectDiscardFailure(reader, "excessive input");
  int left = 0;
  while (!readCommand(reader).empty()) ++left;
  EXPECT_EQ(left, 500);
}

TEST(DiscardPendingInput, ExactlyAThousandAlreadyFails) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  pair.send(repeated("r;", 1000));
  expectDiscardFailure(reader, "excessive input");
}

TEST(DiscardPendingInput, EachRoundStartHasItsOwnBudget) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  pair.send(repeated("l;", 600));
  discardPendingInput(reader);
  pair.send(repeated("l;", 600));
  discardPendingInput(reader);
  EXPECT_EQ(readCommand(reader), "");
}

TEST(DiscardPendingInput, DropsIllegalCommandsWithoutAFailure) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  pair.send("A;xyz;la;\n;");
  testing::internal::CaptureStderr();
  discardPendingInput(reader);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(readCommand(reader), "");
}

TEST(DiscardPendingInput, StopsAtAnEmptyCommandAndLeavesTheRestToThePoll) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  ControlState control = idleControl;
  pair.send("a;;l;");
  discardPendingInput(reader);
  pollCommands(reader, control);
  EXPECT_EQ(control, (ControlState{1, 0}));
}

TEST(DiscardPendingInput, KeepsAnIncompleteCommandForTheRound) {
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  ControlState control = idleControl;
  pair.send("r;a");
  discardPendingInput(reader);
  pair.send("l;");
  pollCommands(reader, control);
  EXPECT_EQ(control, (ControlState{1, 1}));
}

TEST(DiscardPendingInput, PassesTheReaderFailuresOn) {
  {
    SocketPair pair;
    CommandReader reader(pair.serverFd);
    pair.send("a;abcde;");
    expectDiscardFailure(reader, "bogus command exceeds max length");
  }
  SocketPair pair;
  CommandReader reader(pair.serverFd);
  pair.send("a;b;");
  pair.closeClient();
  expectDiscardFailure(reader, "EOF on socket");
}

}  // namespace
