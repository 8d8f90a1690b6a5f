#include "net/send_buffer.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

// The line first, so that a failing close cannot lose it.
[[noreturn]] void failSend(SendBuffer& buffer, int errorNumber) {
  writeSocketErrorLine(SysErr(errnoText(errorNumber), errorNumber));
  // Closed once, not retried on EINTR; a failing close leaves as its own SysErr.
  if (close(buffer.socket()) != 0) raiseSysErr();
  exitProcess(1);
}

class SocketLink final : public SendLink {
 public:
  explicit SocketLink(int socket) : socket_(socket) {}
  ssize_t send(const char* bytes, std::size_t length) override {
    return ::send(socket_, bytes, length, 0);
  }
  int unsent() override { return unsentBytes(socket_); }

 private:
  int socket_;
};

}  // namespace

int unsentBytes(int socket) {
  int count = 0;
  if (ioctl(socket, SIOCOUTQ, &count) != 0) return 0;
  return count;
}

void limitSendStall(int socket, SimTime limit) {
  // The kernel wakes a blocked send only once much of its queue has drained, so a slow
  // reader's progress shows only in the unsent count: the send waits in slices and looks.
  const SimTime slice = limit / stallSlices;
  const timeval timeout{.tv_sec = static_cast<time_t>(slice / seconds(1)),
                        .tv_usec = static_cast<suseconds_t>(slice % seconds(1) / 1000)};
  if (setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) raiseSysErr();
}

void appendByte(SendBuffer& buffer, char byte) {
  if (buffer.fill_ + 1 > sendBufferCapacity) flushSendBuffer(buffer, sendBufferCapacity);
  buffer.bytes_[static_cast<std::size_t>(buffer.fill_)] = byte;
  ++buffer.fill_;
}

void appendString(SendBuffer& buffer, std::string_view text) {
  while (!text.empty()) {
    const auto room = static_cast<std::size_t>(sendBufferCapacity - buffer.fill_);
    const std::size_t piece = std::min(room, text.size());
    std::copy_n(text.data(), piece, buffer.bytes_.begin() + buffer.fill_);
    buffer.fill_ += static_cast<int>(piece);
    text.remove_prefix(piece);
    if (text.empty()) return;
    flushSendBuffer(buffer, sendBufferCapacity);
  }
}

void flushSendBuffer(SendBuffer& buffer, int count) {
  SocketLink link(buffer.socket());
  flushSendBuffer(buffer, count, link, stallSlices);
}

void flushSendBuffer(SendBuffer& buffer, int count, SendLink& link, int slices) {
  if (count <= 0) return;
  const std::size_t total = static_cast<std::size_t>(std::min(count, sendBufferCapacity));
  std::size_t start = 0;
  int quietSlices = 0;
  int unsent = -1;  // not looked at yet
  while (start < total) {
    const ssize_t sent = link.send(buffer.bytes_.data() + start, total - start);
    if (sent >= 0) {
      start += static_cast<std::size_t>(sent);
      quietSlices = 0;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) failSend(buffer, errno);
    // A slice went by without a byte accepted: stalled only if none was delivered either.
    const int unsentNow = link.unsent();
    quietSlices = unsent >= 0 && unsentNow < unsent ? 0 : quietSlices + 1;
    unsent = unsentNow;
    if (quietSlices >= slices) failSend(buffer, EAGAIN);
  }
  buffer.fill_ = 0;
}
