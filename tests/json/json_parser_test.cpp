/*
 * Checks parseJsonValue, findField and the Tokenizer's window against real file descriptors. Most
 * parser tests turn the outcome into one string, either the value as rendered by describe or the
 * error as named by errorOf, and compare it with the expected text. Input comes from an in-memory
 * file where only the bytes matter, from a pipe where the amount read matters, and from a socket
 * fed by a thread where the input runs to megabytes.
 */
#include "json/json_value.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <thread>

#include "input_file.h"
#include "json/tokenizer.h"

namespace {

// Declared ahead because describe and describeMembers call each other for nested values.
std::string describe(const JsonValue& value);

std::string describeMembers(const JsonObject& object) {
  std::string out = "{";
  for (const JsonField& member : object.members) {
    if (out.size() > 1) out += ",";
    out += std::string(member.key.text()) + ":" + describe(member.value);
  }
  return out + "}";
}

// Reals get an "r" so that their kind shows: 1e2 gives "100r", where the integer would give "100".
// Strings, booleans and null all give "_", so a test cannot tell them apart here.
std::string describe(const JsonValue& value) {
  if (auto object = value.object()) return describeMembers(*object);
  if (auto array = value.array()) {
    std::string out = "[";
    for (const JsonValue& element : array->elements) {
      if (out.size() > 1) out += ",";
      out += describe(element);
    }
    return out + "]";
  }
  if (auto real = value.real()) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, *real);
    // to_chars writes no terminator, so the end comes from result.ptr.
    return std::string(text, result.ptr) + "r";
  }
  if (auto integer = value.integer()) return integer->exact().get_str();
  return "_";
}

// The value parsed from the input, or the error it ends in.
std::string parsed(std::string_view input) {
  std::string out;
  // If parsing throws, out stays empty and the error's name is returned. An exception that errorOf
  // does not catch passes through and fails the test.
  std::string error = errorOf([&] {
    InputFile file(input);
    out = describe(parseJsonValue(file.fd()).root);
  });
  return error == "no error" ? out : error;
}

struct ParseCase {
  const char* description;
  std::string input;
  const char* result;
};

// Two rules explain the odder rows. An object ends at the first token that cannot go on with it,
// and a token other than its brace is left for whatever encloses it: in "[{]" the bracket closes
// the array, while in "[{1}]" the array meets the 1 and fails. Once a comment has been read, a bad
// byte anywhere later is reported as Incomplete, even ahead of an earlier syntax fault; without a
// comment, the text after the value or fault is not looked at.
const ParseCase parseCases[] = {
    {"no token at all", " /* only */ ", "Fail: error parsing value"},
    {"empty array", "[ ]", "[]"},
    {"array of an empty array", "[[]]", "[[]]"},
    {"numbers keep their kind", "[1, 1.5, -0.0, 1e2]", "[1,1.5r,-0r,100r]"},
    {"integers about 64 bits keep their exact values",
     "[9223372036854775807,-9223372036854775808,9223372036854775808,-9223372036854775809,"
     "18446744073709551616,-123456789012345678901234567890]",
     "[9223372036854775807,-9223372036854775808,9223372036854775808,-9223372036854775809,"
     "18446744073709551616,-123456789012345678901234567890]"},
    {"other values are one value", "[true, false, null, \"s\"]", "[_,_,_,_]"},
    {"trailing comma in an array", "[1,]", "Fail: error parsing value"},
    {"leading comma in an array", "[,1]", "Fail: error parsing value"},
    {"missing comma in an array", "[1 2]", "Fail: error parsing array"},
    {"unclosed array", "[1", "Fail: error parsing array"},
    {"lone bracket", "[", "Fail: error parsing value"},
    {"empty object", "{}", "{}"},
    {"array of an empty object", "[{}]", "[{}]"},
    {"members in file order", "{\"a\":{},\"b\":1}", "{a:{},b:1}"},
    {"trailing comma in an object", "{\"a\":1,}", "{a:1}"},
    {"nested trailing comma", "[{\"a\":1,}]", "[{a:1}]"},
    {"missing colon", "{\"a\" 1}", "Fail: error parsing field"},
    {"missing value", "{\"a\":}", "Fail: error parsing value"},
    {"missing comma in an object", "{\"a\":1 \"b\":2}", "Fail: error parsing object"},
    {"unclosed object", "{\"a\":1", "Fail: error parsing object"},
    {"non-key ends the object", "{1}", "{}"},
    {"lone brace", "{", "{}"},
    {"object ended by a bracket at the top", "{\"a\":1,]", "{a:1}"},
    {"unconsumed token meets the array", "[{1}]", "Fail: error parsing array"},
    {"bracket closes the enclosing array", "[{]", "[{}]"},
    {"comma goes on in the enclosing object", "{\"a\":{,\"b\":1}", "{a:{},b:1}"},
    {"duplicate keys kept", "{\"a\":1,\"a\":2}", "{a:1,a:2}"},
    {"string value is other", "{\"a\":\"b\"}", "{a:_}"},
    {"lone string", "\"s\"", "_"},
    {"first value only", "{}{}", "{}"},
    {"text after the value is not read", "[1] garbage \xFF", "[1]"},
    {"bad byte after the value is not read", "{}\xFF", "{}"},
    {"comment after the value is not read", "{}/**/\xFF", "{}"},
    {"bad byte behind a comment", "/**/{}\xFF", "Incomplete"},
    {"a comment's bad byte comes before a later syntax fault", "/**/[1 2]\xFF", "Incomplete"},
    {"a comment's bad byte comes before a later stuck escape", "/**/[\"\\q\"]\xFF", "Incomplete"},
    {"a comment's bad byte comes before a later overflow", "/* */[1e2147483647] \xFF", "Incomplete"},
    {"a comment after the fault is never reached", "[1 2]/**/\xFF", "Fail: error parsing array"},
    {"bad escape in a value", "[\"\\q\"]", "Fail: lexer reached a stuck state"},
    {"real out of range", "[1e2147483647]", "Overflow"},
};

TEST(ParseJsonValue, ValuesAndFailures) {
  for (const ParseCase& row : parseCases) {
    EXPECT_EQ(parsed(row.input), row.result) << row.description;
  }
}

std::string nestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Depth 2 gives {"a":{"a":1}}.
std::string nestedObjects(int depth) {
  std::string out;
  for (int i = 0; i < depth; ++i) out += "{\"a\":";
  out += "1";
  return out + std::string(depth, '}');
}

TEST(ParseJsonValue, NestingIsBounded) {
  // describe adds no spaces, so nested arrays render exactly as they were written.
  EXPECT_EQ(parsed(nestedArrays(1000)), nestedArrays(1000));
  EXPECT_EQ(parsed(nestedArrays(1001)), "Fail: nesting too deep");
  // The depth limit is met long before the input ends, so the missing closing brackets are not
  // what gets reported.
  EXPECT_EQ(parsed(std::string(100000, '[')), "Fail: nesting too deep");
  EXPECT_EQ(parsed(nestedObjects(1000)).substr(0, 6), "{a:{a:");
  EXPECT_EQ(parsed(nestedObjects(1001)), "Fail: nesting too deep");
}

// Owns both ends. A test that closes the write end itself must set write to -1, or the destructor
// closes that number a second time.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    ::close(read);
    if (write >= 0) ::close(write);
  }
};

TEST(ParseJsonValue, ReadsOnDemandInChunksOfAtMost4096) {
  // The writer stays open: reading beyond what the value needs would block.
  Pipe pipe;
  // These 10,003 bytes fit in a default Linux pipe, so the write finishes although nobody is
  // reading yet.
  std::string input = "[1]" + std::string(10000, ' ');
  ASSERT_EQ(::write(pipe.write, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  EXPECT_EQ(describe(parseJsonValue(pipe.read).root), "[1]");
  ::close(pipe.write);
  pipe.write = -1;
  char rest[20000];
  ssize_t left = ::read(pipe.read, rest, sizeof rest);
  // One read of at most 4096 bytes must have been enough, which leaves at least 5907 of the
  // 10,003.
  EXPECT_GE(left, static_cast<ssize_t>(input.size() - 4096));
}

TEST(ParseJsonValue, ReadErrorIsIo) {
  // A directory opens for reading, but read on it fails, so the error arises in the reader and not
  // in open.
  int directory = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  EXPECT_EQ(errorOf([&] { parseJsonValue(directory); }), "Io");
  ::close(directory);
}

// Megabytes of text that begins no token: whitespace runs, comments, stray characters, NULs.
std::string filler(bool withComments) {
  std::string text;
  // The run lengths change with i, so the pieces fall at shifting offsets from the 4096-byte read
  // boundaries.
  for (int i = 0; text.size() < (3u << 20); ++i) {
    text += std::string(static_cast<std::size_t>(i % 5000), i % 2 == 0 ? ' ' : '\n');
    // The "* /" with a space does not close the comment. If it did, or if the comment were not
    // skipped, its text would yield tokens.
    if (withComments) text += "/* comment " + std::to_string(i) + " [1, 2] * / */";
    text += "\t+.Q*\\ABC";
    text += std::string(static_cast<std::size_t>(i % 300), '\0');
  }
  return text;
}

// Feeds `input` through a stream socket from a thread of its own; the reader never
// sees more than what has arrived, as with a pipe, and may stop reading early.
class StreamFeed {
 public:
  explicit StreamFeed(std::string input) : input_(std::move(input)) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
    read_ = fds[0];
    write_ = fds[1];
    // Started last, because the thread uses input_ and write_. It closes the write end itself,
    // which is how the reader gets its end of input.
    writer_ = std::thread([this] {
      for (std::size_t done = 0; done < input_.size();) {
        // MSG_NOSIGNAL turns a send to a reader that has gone into an error that ends the loop;
        // otherwise SIGPIPE would kill the test program.
        ssize_t sent = ::send(write_, input_.data() + done, input_.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) break;
        done += static_cast<std::size_t>(sent);
      }
      ::close(write_);
    });
  }
  // The thread holds this object's address, so the object must not be copied.
  StreamFeed(const StreamFeed&) = delete;
  StreamFeed& operator=(const StreamFeed&) = delete;
  // When the reader stops early, the writer may be blocked in send on a full socket. The shutdown
  // makes that send fail; without it the join would never return.
  ~StreamFeed() {
    ::shutdown(read_, SHUT_RDWR);
    writer_.join();
    ::close(read_);
  }
  int fd() const { return read_; }

 private:
  std::string input_;
  int read_ = -1, write_ = -1;
  std::thread writer_;
};

TEST(ParseJsonValue, LongInputKeepsABoundedWindow) {
  const std::string plain = filler(false);
  const std::string commented = filler(true);
  std::string longString = "\"";
  // A megabyte in one string, far above the 8192-byte bound, so the window cannot hold the whole
  // token.
  longString.append(1u << 20, 's');
  longString += '"';
  const std::string value = "{\"a\": [1, 2.5, \"s\", {\"b\": -7}], \"c\": " + longString + "}";
  // With 1000 spaces in front this passes 4096 bytes, so the row keeps to its bound only if the
  // spaces are dropped before the window would have to grow.
  const std::string digits(3500, '7');
  struct Case {
    const char* description;
    std::string input;
    std::string result;
    std::size_t largestWindow = 2 * 4096;
  } cases[] = {
      // Spaces fewer than the digits behind them still go before a read grows the window.
      {"long number behind spaces", std::string(1000, ' ') + digits + " [1]", digits, 4096},
      {"value among skipped text", plain + value + plain, "{a:[1,2.5r,_,{b:-7}],c:_}"},
      {"value among comments", commented + value + commented, "{a:[1,2.5r,_,{b:-7}],c:_}"},
      {"skipped text inside the value", "[1," + commented + "2" + plain + "]", "[1,2]"},
      {"bad byte far behind, no comment", plain + value + plain + "\xFF", "{a:[1,2.5r,_,{b:-7}],c:_}"},
      {"bad byte far behind a comment", commented + value + plain + "\xFF", "Incomplete"},
      {"fault after a comment, bad byte far behind", commented + "[1 2]" + plain + "\xFF", "Incomplete"},
      {"fault without a comment", plain + "[1 2]" + plain + "\xFF", "Fail: error parsing array"},
      {"nothing but skipped text", commented, "Fail: error parsing value"},
  };
  for (const Case& row : cases) {
    std::string result;
    std::string error = errorOf([&] {
      // Lives inside the action, so a parse that throws still joins the writer thread before the
      // second feed starts.
      StreamFeed feed(row.input);
      result = describe(parseJsonValue(feed.fd()).root);
    });
    EXPECT_EQ(error == "no error" ? result : error, row.result) << row.description;

    // The same input token by token: the window holds a pending token and one read.
    StreamFeed feed(row.input);
    Tokenizer tokens(feed.fd());
    std::size_t largest = 0;
    // The error is ignored because the parse above has already checked it; only the window size
    // matters here.
    errorOf([&] {
      while (tokens.nextToken().kind != TokenKind::Eof) largest = std::max(largest, tokens.windowSize());
      // The loop body does not run for the Eof token, so the window is measured once more before
      // finishReading.
      largest = std::max(largest, tokens.windowSize());
      tokens.finishReading();
    });
    // Covers a throw from nextToken or finishReading, which skips the measurements inside the
    // action.
    largest = std::max(largest, tokens.windowSize());
    EXPECT_LE(largest, row.largestWindow) << row.description;
  }
}

// The file is closed on return, so the tests below use the document without its descriptor.
JsonDocument documentOf(std::string_view input) {
  InputFile file(input);
  return parseJsonValue(file.fd());
}

TEST(FindField, FirstEqualKeyWins) {
  JsonDocument document = documentOf(R"({"Size":0, "size ":1, "siz":2, "sizes":3, "size":4, "size":5, "":6})");
  JsonObject object = *document.root.object();
  // Comparing addresses shows which member was found. The first four keys differ only in case, a
  // trailing space, a missing letter or an extra one, and member 5 repeats the key.
  EXPECT_EQ(&findField("size", object.members), &object.members[4].value);
  EXPECT_EQ(&findField("", object.members), &object.members[6].value);
  EXPECT_EQ(object.members[4].key.text().data(), object.members[5].key.text().data()) << "equal keys share bytes";
  JsonDocument escaped = documentOf(R"({"\u0073ize":[7]})");
  EXPECT_EQ(describe(findField("size", escaped.root.object()->members)), "[7]");
}

TEST(FindField, MissingKeyNamesItUnescaped) {
  JsonDocument document = documentOf(R"({"Size":1, "x":2})");
  JsonObject object = *document.root.object();
  EXPECT_EQ(errorOf([&] { findField("size", object.members); }), "Fail: no definition for field \"size\"");
  EXPECT_EQ(errorOf([&] { findField("", object.members); }), "Fail: no definition for field \"\"");
  // The explicit length keeps the NUL and the b after it, which a plain C string would cut off.
  std::string oddKey("a\"\n\0b", 5);
  EXPECT_EQ(errorOf([&] { findField(oddKey, {}); }), "Fail: no definition for field \"" + oddKey + "\"");
}

}  // namespace
