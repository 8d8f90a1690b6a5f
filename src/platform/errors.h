#pragma once
// The error kinds of the whole program. Errors travel as these exceptions up to
// the report that is in force; the kind's name is what the reports print.
#include <exception>
#include <string>
#include <string_view>

enum class ErrorKind {
  Fail, SysErr, Io, Overflow, Option, Empty, Incomplete, NoMemory, Subscript, Size,
  Domain, Div, Chr, Match, Bind, ClosedStream, DieFailed,
};

/// The fixed name a report prints for a kind ("Fail", "SysErr", ...).
std::string_view errorKindName(ErrorKind kind);

class Error : public std::exception {
 public:
  explicit Error(ErrorKind kind) : kind_(kind) {}
  ErrorKind kind() const noexcept { return kind_; }
  const char* what() const noexcept override;
 private:
  ErrorKind kind_;
};

/// A protocol or input failure with its message (kind "Fail").
class Failure : public Error {
 public:
  explicit Failure(std::string message) : Error(ErrorKind::Fail), message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
 private:
  std::string message_;
};

/// A failed system call: strerror text and errno (kind "SysErr").
class SysErr : public Error {
 public:
  SysErr(std::string message, int errorNumber)
      : Error(ErrorKind::SysErr), message_(std::move(message)), errorNumber_(errorNumber) {}
  const std::string& message() const noexcept { return message_; }
  int errorNumber() const noexcept { return errorNumber_; }
 private:
  std::string message_;
  int errorNumber_;
};

/// A failed input or output operation on a file or stream (kind "Io").
class IoError : public Error {
 public:
  IoError(std::string stream, std::string operation, std::string cause)
      : Error(ErrorKind::Io), stream_(std::move(stream)), operation_(std::move(operation)),
        cause_(std::move(cause)) {}
  const std::string& stream() const noexcept { return stream_; }
  const std::string& operation() const noexcept { return operation_; }
  const std::string& cause() const noexcept { return cause_; }
 private:
  std::string stream_, operation_, cause_;
};

/// Throws the data-less error of `kind` (not Fail, SysErr or Io).
[[noreturn]] void raise(ErrorKind kind);

/// Throws SysErr for the current errno.
[[noreturn]] void raiseSysErr();
/// Throws SysErr for `errorNumber`, with strerror's text ("Unknown error" when it has none).
[[noreturn]] void raiseSysErr(int errorNumber);

/// Writes "** FAILURE: " + message + "\n" to stderr in one write, then throws Failure(message).
[[noreturn]] void raiseFailure(const std::string& message);

/// Escapes bytes for a failure line: printable ASCII stays (quote and backslash get a
/// backslash), \a..\r by letter, other control bytes as \^X, bytes >= 127 as \NNN.
std::string escapeText(std::string_view text);
