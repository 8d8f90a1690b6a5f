/*
 * Checks how errors are named, raised and turned into printable text. Kinds map to fixed names,
 * exceptions of other types are mapped onto those same names, and the raising helpers are tested
 * through what they throw. The escaping table covers each class of byte separately.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/process.h"
#include "failure_expect.h"

// The name must agree in both places it can be read, errorKindName and the what() of an Error of
// that kind.
TEST(ErrorKindName, EveryKindHasItsName) {
  struct Case {
    ErrorKind kind;
    const char* name;
  } cases[] = {
      {ErrorKind::Fail, "Fail"},           {ErrorKind::SysErr, "SysErr"},
      {ErrorKind::Io, "Io"},               {ErrorKind::Overflow, "Overflow"},
      {ErrorKind::Option, "Option"},       {ErrorKind::Empty, "Empty"},
      {ErrorKind::Incomplete, "Incomplete"}, {ErrorKind::NoMemory, "NoMemory"},
      {ErrorKind::Subscript, "Subscript"}, {ErrorKind::Size, "Size"},
      {ErrorKind::Domain, "Domain"},       {ErrorKind::Div, "Div"},
      {ErrorKind::Chr, "Chr"},             {ErrorKind::Match, "Match"},
      {ErrorKind::Bind, "Bind"},           {ErrorKind::ClosedStream, "ClosedStream"},
      {ErrorKind::DieFailed, "DieFailed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorKindName(c.kind), c.name);
    EXPECT_STREQ(Error(c.kind).what(), c.name);
  }
}

// Standard library exceptions take the name of the matching kind, and a thrown int comes out as
// Fail. The message plays no part in the name.
TEST(ExceptionName, NamesOurKindsAndStrayExceptions) {
  struct Case {
    const char* description;
    std::exception_ptr error;
    const char* name;
  } cases[] = {
      {"failure, whatever its message", std::make_exception_ptr(Failure("x")), "Fail"},
      {"system error", std::make_exception_ptr(SysErr("text", 5)), "SysErr"},
      {"io error", std::make_exception_ptr(IoError("f", "open", "c")), "Io"},
      {"data-less kind", std::make_exception_ptr(Error(ErrorKind::Empty)), "Empty"},
      {"bad_alloc", std::make_exception_ptr(std::bad_alloc()), "NoMemory"},
      {"out_of_range", std::make_exception_ptr(std::out_of_range("i")), "Subscript"},
      {"length_error", std::make_exception_ptr(std::length_error("n")), "Size"},
      {"overflow_error", std::make_exception_ptr(std::overflow_error("o")), "Overflow"},
      {"not an exception class", std::make_exception_ptr(42), "Fail"},
  };
  for (const Case& c : cases) EXPECT_EQ(exceptionName(c.error), c.name) << c.description;
}

TEST(RaiseSysErr, CarriesStrerrorTextAndNumber) {
  try {
    raiseSysErr(EADDRINUSE);
    // Reached only if nothing was thrown; without it a helper that returned quietly would pass the
    // test.
    FAIL();
  } catch (const SysErr& e) {
    EXPECT_EQ(e.message(), std::strerror(EADDRINUSE));
    EXPECT_EQ(e.errorNumber(), EADDRINUSE);
    EXPECT_EQ(e.kind(), ErrorKind::SysErr);
  }
  // The call without an argument takes its number from errno, so errno is set just before it.
  errno = ENOENT;
  try {
    raiseSysErr();
    FAIL();
  } catch (const SysErr& e) {
    EXPECT_EQ(e.errorNumber(), ENOENT);
  }
}

TEST(RaiseFailure, WritesTheLineThenThrowsTheMessageAlone) {
  expectFailure([] { raiseFailure("EOF on socket"); }, "EOF on socket");
}

// A control byte without a named escape becomes a caret and the character 64 higher, so 0x1b (27)
// gives [ (91). From 0x7f up the byte is written as three decimal digits, so 0xff gives 255. The
// row with a zero byte passes its length, because a plain C string would end at that byte.
TEST(EscapeText, EscapesEveryByteThatIsNotPlainPrintable) {
  struct Case {
    const char* description;
    std::string text;
    const char* escaped;
  } cases[] = {
      {"printable stays", "ab 1~", "ab 1~"},
      {"quote and backslash", "\"\\", "\\\"\\\\"},
      {"named controls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
      {"other controls", std::string("\0\x01\x1b\x1f", 4), "\\^@\\^A\\^[\\^_"},
      {"delete and high bytes", "\x7f\x80\xff", "\\127\\128\\255"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeText(c.text), c.escaped) << c.description;
}
