#include "net/command_reader.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/types.h>

#include "platform/errors.h"
#include "platform/process.h"

CommandScanner::Result CommandScanner::next() {
  // The terminator is tested before the length, so a four-byte command still ends.
  for (std::size_t i = pos_; i < buffer_.size(); ++i) {
    std::size_t count = i - pos_;
    if (buffer_[i] == commandTerminator) {
      Result result{Status::Command, buffer_.substr(pos_, count)};
      pos_ = i + 1;
      return result;
    }
    if (count == maxCommandLength) return {Status::TooLong, {}};
  }
  return {Status::NeedMore, {}};
}

void CommandScanner::append(std::string_view bytes) {
  std::string joined = buffer_.substr(pos_);
  joined.append(bytes);
  buffer_ = std::move(joined);
  pos_ = 0;
}

namespace {

// Bytes received (0 at end of stream), or -1 when nothing is there yet. Any other
// failure raises SysErr with the receive's own error number.
ssize_t receiveWithoutWaiting(int socket, char* chunk) {
  for (;;) {
    ssize_t received = recv(socket, chunk, receiveChunkSize, MSG_DONTWAIT);
    if (received >= 0) return received;
    int errorNumber = errno;
    if (errorNumber == EAGAIN) return -1;
    if (errorNumber != EINTR) raiseSysErr(errorNumber);
  }
}

// `receivesLeft` null: no limit.
std::string readCommandWithin(CommandReader& reader, int* receivesLeft) {
  CommandScanner& scanner = reader.scanner();
  for (;;) {
    CommandScanner::Result result = scanner.next();
    if (result.status == CommandScanner::Status::Command) return std::move(result.command);
    if (result.status == CommandScanner::Status::TooLong) {
      raiseFailure("bogus command exceeds max length");
    }
    if (receivesLeft != nullptr) {
      if (*receivesLeft <= 0) return {};
      --*receivesLeft;
    }
    char chunk[receiveChunkSize];
    ssize_t received = 0;
    try {
      received = receiveWithoutWaiting(reader.socket(), chunk);
    } catch (const SysErr& error) {
      reportSocketError(error);
    }
    if (received == 0) raiseFailure("EOF on socket");
    if (received < 0) return {};
    scanner.append({chunk, static_cast<std::size_t>(received)});
  }
}

}  // namespace

std::string readCommand(CommandReader& reader) { return readCommandWithin(reader, nullptr); }

std::string readCommand(CommandReader& reader, int& receivesLeft) {
  return readCommandWithin(reader, &receivesLeft);
}
