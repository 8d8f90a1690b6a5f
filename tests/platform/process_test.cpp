/*
 * Checks how a process sets up its streams, reports errors and ends. Code that exits runs in a
 * death-test child, and the parent judges it by exit code and by stderr or, after redirect, by the
 * files the child wrote. Expectations made inside a child would not reach the parent, so children
 * encode their findings in the exit code.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::Eq;
using testing::MatchesRegex;

// The figures vary from run to run, so only their shape is fixed: three decimals for the times and
// a whole number for the memory.
const std::string summaryPattern =
    "time: elapsed [0-9]+\\.[0-9]{3} s, user [0-9]+\\.[0-9]{3} s, system [0-9]+\\.[0-9]{3} s; "
    "memory: max resident [0-9]+ KiB\n";

/// Files that a dying child's stdout and stderr are sent to, read back by the parent.
class ExitTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/process-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so both files go first. Removing a file that a test
    // did not create merely fails.
    std::remove(outPath().c_str());
    std::remove(errPath().c_str());
    rmdir(dir_.c_str());
  }
  std::string outPath() const { return dir_ + "/out"; }
  std::string errPath() const { return dir_ + "/err"; }
  // A missing file reads as empty text, the same as an empty one.
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  /// In the child: stdout to `out`, stderr to `err` (the same file when equal).
  static void redirect(const std::string& out, const std::string& err) {
    // Truncating lets one test redirect several children to the same path and read only the latest
    // child's output.
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    const int errFd = out == err ? outFd : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The descriptors are swapped before setUpProcess, so that it sees a file and not a terminal
    // when it chooses the buffering. From here on the death test's own stderr capture receives
    // nothing, which is why these tests match "" and read the files.
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    setUpProcess();
  }
  std::string dir_;
};

TEST(ExitReport, WritesOnlyTheReportLineBeforeTheSummaryIsOn) {
  EXPECT_EXIT(reportUncaughtException("Option"), testing::ExitedWithCode(1),
              Eq("uncaught exception: Option\n"));
  EXPECT_EXIT(handleUncaughtException(std::make_exception_ptr(std::bad_alloc())),
              testing::ExitedWithCode(1), Eq("uncaught exception: NoMemory\n"));
}

TEST(ExitReport, SummaryComesLastOnceSwitchedOn) {
  EXPECT_EXIT(
      {
        enableExitSummary();
        handleUncaughtException(std::make_exception_ptr(Failure("never printed")));
      },
      testing::ExitedWithCode(1), MatchesRegex("uncaught exception: Fail\n" + summaryPattern));
  EXPECT_EXIT(
      {
        enableExitSummary();
        exitProcess(0);
      },
      testing::ExitedWithCode(0), MatchesRegex(summaryPattern));
}

// Both streams share one file, so its contents show the order of the writes. The text was put out
// first but waited in the buffer, and reached the file only when the exit flushed it, after the
// report line.
TEST_F(ExitTest, BufferedStdoutIsFlushedAfterTheReportLine) {
  EXPECT_EXIT(
      {
        redirect(outPath(), outPath());
        std::fputs("held in the buffer\n", stdout);
        reportUncaughtException("Io");
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read(outPath()), "uncaught exception: Io\nheld in the buffer\n");
}

// Number 98 has a short name and 15 has none, which gives the <UNKNOWN> form. The overload taking
// just a message adds no brackets.
TEST_F(ExitTest, SocketErrorLineGoesToStdoutOnly) {
  EXPECT_EXIT(
      {
        redirect(outPath(), errPath());
        reportSocketError(SysErr("Address already in use", 98));
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read(outPath()), "ERROR: Address already in use (addrinuse)\n");
  EXPECT_EQ(read(errPath()), "");

  EXPECT_EXIT(
      {
        redirect(outPath(), errPath());
        reportSocketError(SysErr("Unknown error 15", 15));
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read(outPath()), "ERROR: Unknown error 15 (<UNKNOWN>)\n");

  EXPECT_EXIT(
      {
        redirect(outPath(), errPath());
        reportSocketError("no number");
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read(outPath()), "ERROR: no number\n");
}

// A result passes through and an error of another kind still reaches the caller; a SysErr is
// reported and ends the process. The child's exit code 3 would mean that the span had returned
// instead.
TEST_F(ExitTest, SocketErrorSpanReportsSysErrOnlyAndPassesResultsOn) {
  EXPECT_EQ(underSocketErrorReport([] { return 7; }), 7);
  EXPECT_THROW(underSocketErrorReport([] { raise(ErrorKind::Io); }), Error);
  EXPECT_EXIT(
      {
        redirect(outPath(), errPath());
        underSocketErrorReport([] { raiseSysErr(EADDRINUSE); });
        std::_Exit(3);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(read(outPath()), "ERROR: Address already in use (addrinuse)\n");
  EXPECT_EQ(read(errPath()), "");
}

// The sizes are taken while the child is still running: the finished stdout line is still in the
// buffer, so a newline does not flush it, while the single stderr byte is already in the file.
TEST_F(ExitTest, StdoutToAFileHoldsLinesAndStderrHoldsNothing) {
  EXPECT_EXIT(
      {
        redirect(outPath(), errPath());
        std::fputs("a whole line\n", stdout);
        std::fputs("e", stderr);
        struct stat out = {};
        struct stat err = {};
        fstat(STDOUT_FILENO, &out);
        fstat(STDERR_FILENO, &err);
        std::_Exit(out.st_size == 0 && err.st_size == 1 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// Exit code 2 means the preparation failed and 3 that the stream is not as expected. A zero from
// __flbf means that the stream is not line buffered.
TEST(ProcessSetUp, StdoutOffATerminalIsBufferedIn4096ByteBlocks) {
  // A /proc file reports a block size of 1024, so the stream's own choice would differ.
  EXPECT_EXIT(
      {
        // Reopened, so the stream holds no buffer yet, as at a process's start.
        if (std::freopen("/proc/self/comm", "w", stdout) == nullptr) std::_Exit(2);
        setUpProcess();
        std::_Exit(fileno(stdout) == STDOUT_FILENO && __fbufsize(stdout) == 4096 && __flbf(stdout) == 0 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

// Writes to /dev/full fail for lack of space. With a buffered stdout the failure shows only at the
// flush, so writeStdoutLine must flush to report it, and code 7 proves that it threw.
TEST(StdoutLine, FailingWriteOrFlushIsIo) {
  // Both the line writer and the socket error report hand a full device on as Io.
  EXPECT_EXIT(
      {
        dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
        setUpProcess();
        try {
          writeStdoutLine("waiting\n");
        } catch (const IoError&) {
          std::_Exit(7);
        }
        std::_Exit(0);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EXIT(
      {
        dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
        setUpProcess();
        try {
          // The report cannot be written, so this throws instead of exiting, and the handler then
          // names the new error on stderr.
          reportSocketError(SysErr("Address already in use", 98));
        } catch (...) {
          handleUncaughtException(std::current_exception());
        }
      },
      testing::ExitedWithCode(1), Eq("uncaught exception: Io\n"));
}

// Writing to a pipe with no reader raises SIGPIPE, which by default kills the process. Once it is
// ignored, the write returns an error that the child can see.
TEST(ProcessSetUp, SigpipeIsIgnored) {
  EXPECT_EXIT(
      {
        setUpProcess();
        int ends[2];
        if (pipe(ends) != 0) std::_Exit(2);
        close(ends[0]);
        const bool failed = write(ends[1], "x", 1) < 0;
        std::_Exit(failed ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
