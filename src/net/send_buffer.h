#pragma once
// The one buffer through which every byte to the client leaves.
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "platform/sim_time.h"

inline constexpr int sendBufferCapacity = 1200;
/// A send during which no byte is accepted or delivered for this long fails, so a client
/// that stops reading cannot hold the process for ever.
inline constexpr SimTime sendStallLimit = seconds(60);
/// How many times within that bound a stalled send looks whether bytes were delivered.
inline constexpr int stallSlices = 60;

/// From now on a send on `socket` during which for `limit` (to one 60th of it) no byte is
/// accepted and none of those sent before is delivered fails with EAGAIN, as any other
/// failed send; one that progresses, however slowly, goes on. SysErr when the option
/// cannot be set.
void limitSendStall(int socket, SimTime limit);

/// Bytes sent that the client has not taken yet; 0 where the socket cannot tell.
int unsentBytes(int socket);

/// What a flush sends through: the client socket, or a script in the tests.
class SendLink {
 public:
  virtual ~SendLink() = default;
  /// One send that waits at most one slice: the bytes accepted, or -1 with errno set.
  virtual ssize_t send(const char* bytes, std::size_t length) = 0;
  /// Bytes sent that the client has not taken yet.
  virtual int unsent() = 0;
};

/// Bytes waiting for the client socket. A full buffer goes out only when one more
/// byte must go in or the message ends, so a message leaves in 1200-byte pieces.
class SendBuffer {
 public:
  explicit SendBuffer(int socket) : socket_(socket) {}
  SendBuffer(const SendBuffer&) = delete;
  SendBuffer& operator=(const SendBuffer&) = delete;

  int socket() const { return socket_; }
  int fill() const { return fill_; }

 private:
  friend void appendByte(SendBuffer& buffer, char byte);
  friend void appendString(SendBuffer& buffer, std::string_view text);
  friend void flushSendBuffer(SendBuffer& buffer, int count, SendLink& link, int slices);

  int socket_;
  int fill_ = 0;
  std::array<char, sendBufferCapacity> bytes_{};
};

void appendByte(SendBuffer& buffer, char byte);
void appendString(SendBuffer& buffer, std::string_view text);

/// Sends the first `count` bytes (0..1200) in full, then empties the buffer. A failed
/// send (a stalled one included, see limitSendStall) writes the "ERROR: " line, then
/// closes the socket and ends the process with status 1.
void flushSendBuffer(SendBuffer& buffer, int count);

/// flushSendBuffer through `link`, stalled after `slices` slices in a row in which no byte
/// is accepted or delivered.
void flushSendBuffer(SendBuffer& buffer, int count, SendLink& link, int slices);
