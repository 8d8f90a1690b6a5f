#include "net/command_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "command_socket_pair.h"
#include "platform/errors.h"
#include "../support/failure_expect.h"

namespace {

// A step either sends bytes from the client or reads one command and expects it.
struct Step {
  bool send;
  std::string bytes;
};
Step sends(std::string bytes) { return {true, std::move(bytes)}; }
Step reads(std::string command) { return {false, std::move(command)}; }

struct ReadCase {
  const char* description;
  std::vector<Step> steps;
};

void runSteps(SocketPair& pair, CommandReader& reader, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.send) {
      pair.send(step.bytes);
      continue;
    }
    EXPECT_EQ(readCommand(reader), step.bytes);
  }
}

TEST(CommandReader, FramesCommandsOverAnyChunking) {
  const ReadCase cases[] = {
      {"one command, then nothing", {sends("a;"), reads("a"), reads(""), reads("")}},
      {"several in one receive", {sends("al;r;"), reads("al"), reads("r"), reads("")}},
      {"empty commands consumed one per call", {sends(";;a;"), reads(""), reads(""), reads("a")}},
      {"four bytes is the limit", {sends("abcd;"), reads("abcd"), reads("")}},
      {"partial command kept across calls",
       {sends("ab"), reads(""), reads(""), sends("c;"), reads("abc"), reads("")}},
      {"terminator arriving alone", {sends("abcd"), reads(""), sends(";"), reads("abcd")}},
      {"one byte per receive",
       {sends("b"), reads(""), sends("r"), reads(""), sends(";"), reads("br")}},
      {"no byte but ';' is special",
       {sends(std::string("a\n;\0 \r;", 7)), reads("a\n"), reads(std::string("\0 \r", 3))}},
      {"pending beginning joined to a full chunk",
       {sends("a"), reads(""), sends(";l;"), reads("a"), reads("l"), reads("")}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.description);
    SocketPair pair;
    CommandReader reader(pair.serverFd);
    runSteps(pair, reader, c.steps);
  }
}

TEST(CommandReader, CommandCutAtTheChunkBoundaryIsJoined) {
  // 500 commands of three bytes: the 1024-byte receive cuts the 342nd one.
  SocketPair pair;
  pair.send(repeated("ab;", 500));
  CommandReader reader(pair.serverFd);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(readCommand(reader), "ab") << "command " << i;
  EXPECT_EQ(readCommand(reader), "");
}

// What one command poll gave: its commands, and the failure that ended it, if any.
struct PollOutcome {
  std::vector<std::string> commands;
  std::string failure;
};

PollOutcome poll(CommandReader& reader) {
  PollOutcome outcome;
  PollReading reading(reader);
  testing::internal::CaptureStderr();
  try {
    for (std::string command = reading.next(); !command.empty(); command = reading.next()) {
      outcome.commands.push_back(command);
    }
  } catch (const Failure& failure) {
    outcome.failure = failure.message();
  }
  const std::string line = outcome.failure.empty() ? "" : "** FAILURE: " + outcome.failure + "\n";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
  return outcome;
}

std::vector<std::string> times(int count, const std::string& command) {
  return std::vector<std::string>(static_cast<std::size_t>(count), command);
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

struct PollCase {
  const char* description;
  std::string sent;  // all waiting before the first poll
  bool clientEnds;   // the client's end of stream follows the bytes
  std::vector<PollOutcome> polls;
};

TEST(PollReading, ReceivesByTheReadersRulesUntilItsReceivesHaveBrought1024Bytes) {
  const PollCase cases[] = {
      {"a cut command, then the end: found by the first poll", "ab", true,
       {{{}, "EOF on socket"}}},
      {"a command, then the end: both in the first poll", "al;", true,
       {{{"al"}, "EOF on socket"}}},
      {"1500 bytes: the first receive's commands, then the rest", repeated("ab;", 500), false,
       {{times(341, "ab"), ""}, {times(159, "ab"), ""}, {{}, ""}}},
      {"a command cut at the allowance is completed by the next poll",
       repeated("b;", 510) + "a;al" + ";l;l;l;", false,
       {{joined(times(510, "b"), {"a"}), ""}, {{"al", "l", "l", "l"}, ""}}},
      {"exactly 1024 bytes, then the end: found by the next poll", repeated("a;", 512), true,
       {{times(512, "a"), ""}, {{}, "EOF on socket"}}},
      {"an empty command ends the poll, the rest waits", "l;;r;", false,
       {{{"l"}, ""}, {{"r"}, ""}}},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.description);
    SocketPair pair;
    CommandReader reader(pair.serverFd);
    pair.send(c.sent);
    if (c.clientEnds) shutdown(pair.clientFd, SHUT_WR);
    for (std::size_t i = 0; i < c.polls.size(); ++i) {
      const PollOutcome outcome = poll(reader);
      EXPECT_EQ(outcome.commands, c.polls[i].commands) << "poll " << i + 1;
      EXPECT_EQ(outcome.failure, c.polls[i].failure) << "poll " << i + 1;
      if (!outcome.failure.empty()) break;
    }
  }
}

struct FailureCase {
  const char* description;
  std::vector<Step> steps;  // the failing call comes after them
  bool closeFirst;
  const char* message;
};

TEST(CommandReader, FailsWithItsLine) {
  const FailureCase cases[] = {
      {"fifth byte in one receive", {sends("abcde;")}, false, "bogus command exceeds max length"},
      {"fifth byte after a pending four", {sends("abcd"), reads(""), sends("e;")}, false,
       "bogus command exceeds max length"},
      {"pending bytes count toward the limit", {sends("ab"), reads(""), sends("cdef;")}, false,
       "bogus command exceeds max length"},
      {"overlong command behind good ones", {sends("a;abcde"), reads("a")}, false,
       "bogus command exceeds max length"},
      {"end of stream with nothing pending", {}, true, "EOF on socket"},
      {"end of stream after the complete commands", {sends("a;b;"), reads("a"), reads("b")}, true,
       "EOF on socket"},
      {"end of stream with a beginning pending", {sends("l;ab"), reads("l"), reads("")}, true,
       "EOF on socket"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.description);
    SocketPair pair;
    CommandReader reader(pair.serverFd);
    runSteps(pair, reader, c.steps);
    if (c.closeFirst) pair.closeClient();
    expectFailure([&] { readCommand(reader); }, c.message);
  }
}

// Reads the file that the child's standard output went to.
std::string fileText(const char* path) {
  std::string text;
  if (FILE* file = std::fopen(path, "r")) {
    char chunk[256];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    std::fclose(file);
  }
  return text;
}

TEST(CommandReaderDeathTest, ResetConnectionIsReportedAndEndsTheProcess) {
  // A peer that closes with unread bytes resets the connection.
  SocketPair pair;
  ASSERT_EQ(::send(pair.serverFd, "x", 1, 0), 1);
  pair.closeClient();
  char path[] = "/tmp/command_reader_stdout_XXXXXX";
  int outFd = mkstemp(path);
  ASSERT_GE(outFd, 0);
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(outFd, STDOUT_FILENO);
        CommandReader reader(pair.serverFd);
        readCommand(reader);
        std::fputs("readCommand returned\n", stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "^$");
  EXPECT_EQ(fileText(path), std::string("ERROR: ") + std::strerror(ECONNRESET) + " (connreset)\n");
  close(outFd);
  unlink(path);
}

}  // namespace
