#include "json/char_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/text.h"

namespace {
constexpr std::size_t chunkSize = 4096;
}

void CharSource::makeRoomForARead() {
  // Drop what is forgotten first; a long pending token is moved only once the
  // dropped part is as long as it, which keeps the copying linear.
  const std::size_t dropped = keepFrom_ - start_;
  const std::size_t kept = size_ - dropped;
  if (dropped > 0 && (kept <= chunkSize || dropped >= kept)) {
    std::memmove(bytes_.get(), bytes_.get() + dropped, kept);
    size_ = kept;
    start_ = keepFrom_;
  }
  if (capacity_ - size_ >= chunkSize) return;
  const std::size_t capacity = std::max(2 * capacity_, size_ + chunkSize);
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

bool CharSource::hasByte(std::size_t pos) {
  while (pos >= start_ + size_ && !atEnd_) {
    makeRoomForARead();
    ssize_t got = ::read(fd_, bytes_.get() + size_, chunkSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw IoError("map file", "read", errnoText(errno));
    // End of input is final: the file is not asked again.
    if (got == 0) atEnd_ = true;
    size_ += static_cast<std::size_t>(got);
  }
  return pos < start_ + size_;
}

unsigned char CharSource::continuationAt(std::size_t pos) {
  if (!hasByte(pos)) raise(ErrorKind::Incomplete);
  const unsigned char byte = byteAt(pos);
  if ((byte & 0xC0) != 0x80) raise(ErrorKind::Incomplete);
  return byte & 0x3F;
}

std::optional<DecodedChar> CharSource::decodeAt(std::size_t pos) {
  if (pos < start_) throw std::logic_error("the map reader went back to a byte it had let go");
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
  return std::string_view(bytes_.get() + (from - start_), to - from);
}
