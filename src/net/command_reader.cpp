/*
 * Cuts the client's byte stream into commands without blocking. Both readers first ask for a
 * command already held and receive only when there is none, so several commands arriving in one
 * chunk come out one per call. An unfinished command stays in the scanner between calls.
 */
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
    // Four bytes are pending and this fifth is no terminator: "abcd;" passes, "abcde" stops here.
    // pos_ stays put, so another call gives the same result.
    if (count == maxCommandLength) return {Status::TooLong, {}};
  }
  return {Status::NeedMore, {}};
}

void CommandScanner::append(std::string_view bytes) {
  // Copying only the unread tail discards consumed commands and keeps the buffer from growing;
  // pos_ must then return to 0.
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
    // The flag makes this one call non-blocking whatever the socket's own mode. An interrupted
    // call is simply repeated.
    ssize_t received = recv(socket, chunk, receiveChunkSize, MSG_DONTWAIT);
    if (received >= 0) return received;
    int errorNumber = errno;
    if (errorNumber == EAGAIN) return -1;
    if (errorNumber != EINTR) raiseSysErr(errorNumber);
  }
}

}  // namespace

std::optional<std::string> CommandReader::heldCommand() {
  CommandScanner::Result result = scanner_.next();
  if (result.status == CommandScanner::Status::TooLong) {
    raiseFailure("bogus command exceeds max length");
  }
  if (result.status == CommandScanner::Status::NeedMore) return std::nullopt;
  return std::move(result.command);
}

std::size_t CommandReader::receive() {
  char chunk[receiveChunkSize];
  ssize_t received = 0;
  try {
    received = receiveWithoutWaiting(socket_, chunk);
  } catch (const SysErr& error) {
    reportSocketError(error);
  }
  // Zero from the receive means end of stream, while -1 means nothing yet and becomes this
  // method's 0, so the two tests must stay apart.
  if (received == 0) raiseFailure("EOF on socket");
  if (received < 0) return 0;
  scanner_.append({chunk, static_cast<std::size_t>(received)});
  return static_cast<std::size_t>(received);
}

std::string readCommand(CommandReader& reader) {
  for (;;) {
    if (std::optional<std::string> command = reader.heldCommand()) return std::move(*command);
    if (reader.receive() == 0) return {};
  }
}

std::string PollReading::next() {
  for (;;) {
    if (std::optional<std::string> command = reader_.heldCommand()) return std::move(*command);
    // Tested only after the held commands run out, so bytes already received are still served.
    // Receives of 600 and 600 bytes stop at 1200; the most one poll can take is 1023 + 1024 =
    // 2047.
    if (received_ >= pollByteAllowance) return {};
    const std::size_t brought = reader_.receive();
    if (brought == 0) return {};
    received_ += brought;
  }
}
