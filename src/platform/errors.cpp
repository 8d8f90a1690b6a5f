/*
 * Names the error kinds, throws the program's exceptions and makes raw bytes printable. The raise
 * functions do not return; the raiseSysErr without an argument passes errno on to the one that
 * takes a number. raiseFailure differs from the others in that it prints its message before
 * throwing.
 */
#include "platform/errors.h"

#include <cerrno>

#include "platform/process.h"
#include "platform/text.h"

std::string_view errorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Fail: return "Fail";
    case ErrorKind::SysErr: return "SysErr";
    case ErrorKind::Io: return "Io";
    case ErrorKind::Overflow: return "Overflow";
    case ErrorKind::Option: return "Option";
    case ErrorKind::Empty: return "Empty";
    case ErrorKind::Incomplete: return "Incomplete";
    case ErrorKind::NoMemory: return "NoMemory";
    case ErrorKind::Subscript: return "Subscript";
    case ErrorKind::Size: return "Size";
    case ErrorKind::Domain: return "Domain";
    case ErrorKind::Div: return "Div";
    case ErrorKind::Chr: return "Chr";
    case ErrorKind::Match: return "Match";
    case ErrorKind::Bind: return "Bind";
    case ErrorKind::ClosedStream: return "ClosedStream";
    case ErrorKind::DieFailed: return "DieFailed";
  }
  // Reached only by a value outside the enumerators, since the switch lists every one of them.
  return "Fail";
}

const char* Error::what() const noexcept {
  // Every name is a string literal, so its data is zero-terminated.
  return errorKindName(kind_).data();
}

void raise(ErrorKind kind) { throw Error(kind); }

// errno is whatever the last failing call left, so call this before anything else can change it.
void raiseSysErr() { raiseSysErr(errno); }

void raiseSysErr(int errorNumber) {
  throw SysErr(errnoText(errorNumber), errorNumber);
}

void raiseFailure(const std::string& message) {
  // If this write fails, its IoError leaves here instead of the Failure.
  writeStderr("** FAILURE: " + message + "\n");
  throw Failure(message);
}

std::string escapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 128 up would be negative and pass for control bytes below.
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\v': out += "\\v"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (byte < 32) {
      out += "\\^";
      // Byte 1 becomes \^A, because 1 + 64 is the code of 'A'.
      out += static_cast<char>(byte + 64);
    } else if (byte >= 127) {
      out += '\\';
      // Three decimal digits, not octal: byte 200 is written as \200.
      out += static_cast<char>('0' + byte / 100);
      out += static_cast<char>('0' + byte / 10 % 10);
      out += static_cast<char>('0' + byte % 10);
    } else {
      out += c;
    }
  }
  return out;
}
