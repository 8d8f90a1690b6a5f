#include "json/char_source.h"

#include <unistd.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/text.h"

namespace {
constexpr std::size_t chunkSize = 4096;
}

bool CharSource::hasByte(std::size_t pos) {
  while (pos >= start_ + bytes_.size() && !atEnd_) {
    // Drop what is forgotten before the window grows; a long pending token is moved
    // only once the dropped part is as long as it, which keeps the copying linear.
    const std::size_t dropped = keepFrom_ - start_;
    const std::size_t kept = bytes_.size() - dropped;
    if (dropped > 0 && (kept <= chunkSize || dropped >= kept)) {
      bytes_.erase(0, dropped);
      start_ = keepFrom_;
    }
    char chunk[chunkSize];
    ssize_t got = ::read(fd_, chunk, chunkSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw IoError("map file", "read", errnoText(errno));
    // End of input is final: the file is not asked again.
    if (got == 0) atEnd_ = true;
    bytes_.append(chunk, static_cast<std::size_t>(got));
  }
  return pos < start_ + bytes_.size();
}

unsigned char CharSource::continuationAt(std::size_t pos) {
  if (!hasByte(pos)) raise(ErrorKind::Incomplete);
  const unsigned char byte = byteAt(pos);
  if ((byte & 0xC0) != 0x80) raise(ErrorKind::Incomplete);
  return byte & 0x3F;
}

std::optional<DecodedChar> CharSource::decodeAt(std::size_t pos) {
  if (!hasByte(pos)) return std::nullopt;
  const unsigned char first = byteAt(pos);
  if (first < 0x80) return decoded(first, pos + 1);
  if (first < 0xC0) raise(ErrorKind::Incomplete);
  if (first < 0xE0) {
    char32_t code = (first & 0x1Fu) << 6;
    return decoded(code | continuationAt(pos + 1), pos + 2);
  }
  // 0xF0..0xFF lead a three-byte form too, so a four-byte character fails at its
  // fourth byte, which cannot begin a character.
  char32_t code = (first & 0x0Fu) << 12;
  code |= static_cast<char32_t>(continuationAt(pos + 1)) << 6;
  return decoded(code | continuationAt(pos + 2), pos + 3);
}

std::string_view CharSource::bytesBetween(std::size_t from, std::size_t to) const {
  return std::string_view(bytes_).substr(from - start_, to - from);
}
