#include "platform/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <ios>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <variant>

#include "platform/text.h"

namespace {

timespec processStart{};
bool summaryEnabled = false;
bool reporting = false;

double toSeconds(const timespec& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }
double toSeconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

std::string fixed3(double value) {
  char digits[64];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
  return std::string(digits, end);
}

// The "VmHWM:" figure of /proc/self/status, in KiB. A fixed buffer and plain calls:
// this runs at exit, after running out of memory too.
std::optional<long> ownPeakResidentKiB() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[4096];
  std::size_t filled = 0;
  while (filled < sizeof buffer) {
    const ssize_t n = ::read(fd, buffer + filled, sizeof buffer - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const std::string_view status(buffer, filled);
  constexpr std::string_view key = "\nVmHWM:";
  const std::size_t keyAt = status.find(key);
  if (keyAt == std::string_view::npos) return std::nullopt;
  std::string_view rest = status.substr(keyAt + key.size());
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  long kib = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
  // The unit and the line's end: a figure cut off by the buffer is not taken.
  rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  if (ec != std::errc{} || !rest.starts_with(" kB\n")) return std::nullopt;
  return kib;
}

std::string summaryLine() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss keeps the peak of whatever forked the server, across the exec as well.
  const long peakKiB = ownPeakResidentKiB().value_or(usage.ru_maxrss);
  return "time: elapsed " + fixed3(toSeconds(now) - toSeconds(processStart)) + " s, user " +
         fixed3(toSeconds(usage.ru_utime)) + " s, system " + fixed3(toSeconds(usage.ru_stime)) +
         " s; memory: max resident " + std::to_string(peakKiB) + " KiB\n";
}

/// One write of the whole text unless the descriptor takes it in pieces.
bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void setUpProcess() {
  std::signal(SIGPIPE, SIG_IGN);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  if (isatty(STDOUT_FILENO)) {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  } else {
    // Without a buffer of our own the C library ignores the size and takes the
    // destination's block size.
    static char stdoutBuffer[4096];
    std::setvbuf(stdout, stdoutBuffer, _IOFBF, sizeof stdoutBuffer);
  }
  clock_gettime(CLOCK_MONOTONIC, &processStart);
}

void enableExitSummary() { summaryEnabled = true; }

void exitProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (summaryEnabled) writeAll(STDERR_FILENO, summaryLine());
  // No atexit handlers: a library's clean-up (GLUT's calls the window's close
  // callback) must not run our exit a second time with another status.
  std::_Exit(status);
}

std::string_view exceptionName(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Error& e) {
    return errorKindName(e.kind());
  } catch (const std::bad_array_new_length&) {
    return "Size";
  } catch (const std::bad_alloc&) {
    return "NoMemory";
  } catch (const std::out_of_range&) {
    return "Subscript";
  } catch (const std::length_error&) {
    return "Size";
  } catch (const std::overflow_error&) {
    return "Overflow";
  } catch (const std::underflow_error&) {
    return "Overflow";
  } catch (const std::range_error&) {
    return "Overflow";
  } catch (const std::domain_error&) {
    return "Domain";
  } catch (const std::bad_optional_access&) {
    return "Option";
  } catch (const std::bad_variant_access&) {
    return "Match";
  } catch (const std::ios_base::failure&) {
    return "Io";
  } catch (const std::system_error&) {
    return "SysErr";
  } catch (...) {
    return "Fail";
  }
}

void reportUncaughtException(std::string_view name) {
  // A failure of the report itself must not start a second one.
  if (!reporting) {
    reporting = true;
    std::string line = "uncaught exception: ";
    line += name;
    line += '\n';
    writeAll(STDERR_FILENO, line);
  }
  exitProcess(1);
}

void handleUncaughtException(const std::exception_ptr& error) {
  reportUncaughtException(exceptionName(error));
}

namespace {

std::string socketErrorLine(std::string_view message) {
  std::string line = "ERROR: ";
  line += message;
  line += '\n';
  return line;
}

}  // namespace

void writeSocketErrorLine(const SysErr& error) {
  std::string message = error.message() + " (";
  message += errnoName(error.errorNumber());
  message += ')';
  writeStdoutLine(socketErrorLine(message));
}

void reportSocketError(const SysErr& error) {
  writeSocketErrorLine(error);
  exitProcess(1);
}

void reportSocketError(std::string_view message) {
  writeStdoutLine(socketErrorLine(message));
  exitProcess(1);
}

void writeStdoutLine(std::string_view line) {
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
    const int cause = errno;
    std::clearerr(stdout);
    throw IoError("<stdout>", "output", errnoText(cause));
  }
  if (std::fflush(stdout) != 0) {
    const int cause = errno;
    std::clearerr(stdout);
    throw IoError("<stdout>", "flushOut", errnoText(cause));
  }
}

void writeStderr(std::string_view text) {
  if (!writeAll(STDERR_FILENO, text)) throw IoError("<stderr>", "output", errnoText(errno));
}
