#pragma once
// Process-level set-up, the reports that end the process, and the one exit routine.
#include <exception>
#include <string>
#include <string_view>

#include "platform/errors.h"

/// First thing in main: SIGPIPE ignored, stderr unbuffered, stdout line-buffered on a
/// terminal and block-buffered (4096) otherwise, start time taken for the summary.
void setUpProcess();

/// From now on the exit routine writes the end-of-process summary line to stderr.
void enableExitSummary();

/// Flushes stdout then stderr (errors ignored), writes the summary if enabled, exits.
[[noreturn]] void exitProcess(int status);

/// The name a report prints for any exception (std::bad_alloc is "NoMemory").
std::string_view exceptionName(const std::exception_ptr& error);

/// Writes "uncaught exception: " + name + "\n" to stderr in one write, exits 1.
[[noreturn]] void reportUncaughtException(std::string_view name);

/// reportUncaughtException with the name of `error` (see exceptionName).
[[noreturn]] void handleUncaughtException(const std::exception_ptr& error);

/// Writes "ERROR: " + message + " (" + errnoName + ")\n" to stdout, flushed; Io when
/// that fails.
void writeSocketErrorLine(const SysErr& error);

/// writeSocketErrorLine, then exit 1. A failure to write the line is reported as "Io".
[[noreturn]] void reportSocketError(const SysErr& error);

/// "ERROR: " + message + "\n" for a socket error that has no error number.
[[noreturn]] void reportSocketError(std::string_view message);

/// Runs `body` with the socket-error report in force: a SysErr leaving it becomes its
/// "ERROR: " line and exit 1; any other error passes on unchanged.
template <typename Body>
decltype(auto) underSocketErrorReport(Body&& body) {
  try {
    return body();
  } catch (const SysErr& error) {
    reportSocketError(error);
  }
}

/// Writes `line` (which ends in "\n") to stdout and flushes it; Io when either fails.
void writeStdoutLine(std::string_view line);

/// Writes `text` to stderr in one write; Io when it fails.
void writeStderr(std::string_view text);
