/*
 * Drives a CommandReader over a connected socket pair with scripted steps, so each row shows which
 * bytes arrive between which calls. One group of tests calls readCommand directly, another goes
 * through PollReading, which limits how much one poll may receive. Both expect an empty string
 * where no complete command is at hand, and a failure on an overlong command or the end of the
 * stream. Client and reader run in the same thread, so a read that waited for bytes would hang the
 * test.
 */
#include "net/command_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "command_socket_pair.h"
#include "platform/errors.h"
#include "failure_expect.h"

namespace {

// A step either sends bytes from the client or reads one command and expects it.
struct Step {
  bool send;
  // For a reading step, the exact result expected of readCommand; "" means either an empty command
  // or none complete yet.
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

// A command is up to four bytes ended by ';', however the bytes are split. Sending "ab" gives ""
// at each read until "c;" arrives, and then "abc", so the beginning must outlive the calls
// between. The strings holding '\0' are built with a length, since a plain literal would end at
// that byte.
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
  // The first receive holds 341 whole commands, 1023 bytes, and one 'a', which must be kept for
  // the "b;" of the next. ASSERT stops at the first mismatch, as later commands would be shifted
  // too.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(readCommand(reader), "ab") << "command " << i;
  EXPECT_EQ(readCommand(reader), "");
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

// A step of a poll script: the client sends bytes or ends its side, the next poll begins,
// the current poll's next calls give these results in order ("" included), or its next
// call fails.
struct PollStep {
  enum class Kind { ClientSends, ClientEnds, NextPoll, Gives, Fails } kind;
  std::vector<std::string> texts;  // the bytes, the results, or the failure's message
};
PollStep clientSends(std::string bytes) {
  return {PollStep::Kind::ClientSends, {std::move(bytes)}};
}
PollStep clientEnds() { return {PollStep::Kind::ClientEnds, {}}; }
PollStep nextPoll() { return {PollStep::Kind::NextPoll, {}}; }
// The number of results is also the number of calls made, so a trailing "" checks that the poll
// has ended.
PollStep gives(std::vector<std::string> results) {
  return {PollStep::Kind::Gives, std::move(results)};
}
PollStep fails(std::string message) { return {PollStep::Kind::Fails, {std::move(message)}}; }

struct PollCase {
  const char* description;
  std::vector<PollStep> steps;  // the first poll begins before them
};

// A poll may receive 1024 bytes in total and ends at the first "". In the cut-command row, 510
// times "b;" plus "a;al" makes exactly 1024, so the ';' that completes "al" waits for the next
// poll. With 512 times "a;" the allowance is used up before the end of the stream can be noticed.
// In the last row 2 + 1022 bytes exhaust it over two receives, and "b;" has to wait.
TEST(PollReading, ReceivesByTheReadersRulesUntilItsReceivesHaveBrought1024Bytes) {
  const PollCase cases[] = {
      {"a cut command, then the end: found by the first poll",
       {clientSends("ab"), clientEnds(), fails("EOF on socket")}},
      {"a command, then the end: both in the first poll",
       {clientSends("al;"), clientEnds(), gives({"al"}), fails("EOF on socket")}},
      {"1500 bytes: the first receive's commands, then the rest",
       {clientSends(repeated("ab;", 500)), gives(joined(times(341, "ab"), {""})), nextPoll(),
        gives(joined(times(159, "ab"), {""})), nextPoll(), gives({""})}},
      {"a command cut at the allowance is completed by the next poll",
       {clientSends(repeated("b;", 510) + "a;al" + ";l;l;l;"),
        gives(joined(times(510, "b"), {"a", ""})), nextPoll(), gives({"al", "l", "l", "l", ""})}},
      {"exactly 1024 bytes, then the end: found by the next poll",
       {clientSends(repeated("a;", 512)), clientEnds(), gives(joined(times(512, "a"), {""})),
        nextPoll(), fails("EOF on socket")}},
      {"an empty command ends the poll, the rest waits",
       {clientSends("l;;r;"), gives({"l", ""}), nextPoll(), gives({"r", ""})}},
      {"every receive of the poll counts toward the allowance",
       {clientSends("a;"), gives({"a"}), clientSends(repeated("a;", 511)), gives(times(511, "a")),
        clientSends("b;"), gives({""}), nextPoll(), gives({"b", ""})}},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.description);
    SocketPair pair;
    CommandReader reader(pair.serverFd);
    // The allowance belongs to the PollReading, the unread bytes to the reader. Replacing the
    // first while keeping the second is what starts a new poll without losing a cut command.
    std::optional<PollReading> reading(reader);
    for (const PollStep& step : c.steps) {
      switch (step.kind) {
        case PollStep::Kind::ClientSends:
          pair.send(step.texts[0]);
          break;
        case PollStep::Kind::ClientEnds:
          // Ends the client's sending direction but keeps its descriptor open for the pair's
          // destructor to close.
          shutdown(pair.clientFd, SHUT_WR);
          break;
        case PollStep::Kind::NextPoll:
          reading.emplace(reader);
          break;
        case PollStep::Kind::Gives: {
          std::vector<std::string> results;
          // Successful calls must also print nothing to stderr. The capture is closed within this
          // step, before a failing step can follow.
          testing::internal::CaptureStderr();
          for (std::size_t i = 0; i < step.texts.size(); ++i) results.push_back(reading->next());
          EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
          EXPECT_EQ(results, step.texts);
          break;
        }
        case PollStep::Kind::Fails:
          expectFailure([&] { reading->next(); }, step.texts[0]);
          break;
      }
    }
  }
}

struct FailureCase {
  const char* description;
  std::vector<Step> steps;  // the failing call comes after them
  // The client closes after the steps and before the failing call, so the steps' own reads still
  // see an open stream.
  bool closeFirst;
  const char* message;
};

// The limit counts the pending bytes: "ab" followed by "cdef;" fails although neither part is
// longer than four before its ';'. Good commands ahead of an overlong one are still delivered
// first, and a beginning left at the end of the stream is not returned as a command.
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
  // A file that can't be opened yields "", which then fails the comparison with the expected line.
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
  // mkstemp writes the chosen name into this array, so it can't be a pointer to a literal.
  char path[] = "/tmp/command_reader_stdout_XXXXXX";
  int outFd = mkstemp(path);
  ASSERT_GE(outFd, 0);
  // The child flushes before redirecting, otherwise output buffered earlier would land in the
  // file. Its stderr must stay empty; if readCommand returned, both the text there and exit code 0
  // would fail the expectation. The error line goes to standard output, which EXPECT_EXIT doesn't
  // match, hence the file.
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
