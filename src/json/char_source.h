#pragma once
// The map file's bytes, read on demand from a descriptor and decoded as UTF-8
// one character at a time.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct DecodedChar {
  char32_t code;
  std::size_t next;  // byte offset just after the character
};

class CharSource {
 public:
  /// Reads nothing yet; the descriptor stays open and owned by the caller.
  explicit CharSource(int fd) : fd_(fd) {}

  /// The character at byte offset `pos`, nothing at the end of the input.
  /// Incomplete on a malformed sequence; Io when the descriptor cannot be read.
  std::optional<DecodedChar> charAt(std::size_t pos);

  /// The raw bytes from `from` up to `to`, both already decoded.
  std::string_view bytesBetween(std::size_t from, std::size_t to) const;

 private:
  bool hasByte(std::size_t pos);
  unsigned char continuationAt(std::size_t pos);

  int fd_;
  std::string bytes_;  // everything read so far: any earlier place may be read again
  bool atEnd_ = false;
};
