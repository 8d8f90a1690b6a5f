#pragma once
// The map file's bytes, read on demand from a descriptor and decoded as UTF-8
// one character at a time.
#include <cstddef>
#include <memory>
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
  /// `pos` is not before the latest `forgetBefore`.
  std::optional<DecodedChar> charAt(std::size_t pos) {
    // Most of a map is ASCII already read: that case stays inline.
    if (pos - start_ < size_) {
      const unsigned char byte = byteAt(pos);
      if (byte < 0x80) return decoded(byte, pos + 1);
    }
    return decodeAt(pos);
  }

  /// The raw bytes from `from` up to `to`, both already decoded.
  std::string_view bytesBetween(std::size_t from, std::size_t to) const;

  /// Nothing before `pos` is asked for again: its bytes may be dropped.
  void forgetBefore(std::size_t pos) {
    if (pos > keepFrom_) keepFrom_ = pos;
  }

  /// Just after the furthest character decoded so far.
  std::size_t decodedTo() const { return decodedTo_; }

  /// How many bytes are held now.
  std::size_t windowSize() const { return size_; }

 private:
  std::optional<DecodedChar> decodeAt(std::size_t pos);
  bool hasByte(std::size_t pos);
  unsigned char byteAt(std::size_t pos) const { return static_cast<unsigned char>(bytes_[pos - start_]); }
  void makeRoomForARead();
  unsigned char continuationAt(std::size_t pos);
  DecodedChar decoded(char32_t code, std::size_t next) {
    if (next > decodedTo_) decodedTo_ = next;
    return DecodedChar{code, next};
  }

  int fd_;
  // The input from offset start_ on, as far as it has been read: size_ bytes of capacity_.
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t start_ = 0;
  std::size_t keepFrom_ = 0;
  std::size_t decodedTo_ = 0;
  bool atEnd_ = false;
};
