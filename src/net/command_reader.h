#pragma once
// The only place that takes bytes from the client: frames them into commands at ";"
// without ever waiting for more.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr char commandTerminator = ';';
inline constexpr std::size_t maxCommandLength = 4;
inline constexpr std::size_t receiveChunkSize = 1024;
/// Once one poll's receives have brought this many bytes or more, the poll receives no
/// more: what a flooding client sends beyond it waits in the socket for the next poll.
inline constexpr std::size_t pollByteAllowance = 1024;

/// The unread bytes of the client's stream: complete commands, possibly followed by
/// the beginning of one more. Knows nothing of sockets, so any chunking can drive it.
class CommandScanner {
 public:
  enum class Status { Command, NeedMore, TooLong };
  struct Result {
    Status status;
    std::string command;  // without its ";", only for Status::Command
  };

  /// The next complete command, consumed with its ";"; NeedMore leaves the pending
  /// beginning in place; TooLong leaves the scanner at the start of that command.
  Result next();
  /// Joins received bytes behind the pending beginning of a command.
  void append(std::string_view bytes);
  /// Unread bytes: at most maxCommandLength once next() has returned NeedMore.
  std::size_t avail() const { return buffer_.size() - pos_; }

 private:
  std::string buffer_;
  std::size_t pos_ = 0;
};

/// The client socket with its received bytes not yet consumed.
class CommandReader {
 public:
  explicit CommandReader(int socket) : socket_(socket) {}
  int socket() const { return socket_; }

 private:
  friend std::string readCommand(CommandReader& reader);
  friend class PollReading;

  /// The next complete command already held, or none; the failure for a fifth byte.
  std::optional<std::string> heldCommand();
  /// One receive without waiting, its bytes joined behind the held ones: how many it
  /// brought, 0 when the socket would block. "EOF on socket" at the client's end; any
  /// other receive error is reported as the "ERROR: " line and ends the process.
  std::size_t receive();

  int socket_;
  CommandScanner scanner_;
};

/// The next complete command without its ";" (0 to 4 bytes), or "" when none can be had
/// without waiting. Failure for a fifth byte before ";" or the client's end of stream;
/// any other receive error is reported as the "ERROR: " line and ends the process.
std::string readCommand(CommandReader& reader);

/// One command poll's reading: readCommand's rules, except that once the poll's
/// receives have brought pollByteAllowance bytes or more it receives no more, and then
/// gives "" as soon as the held bytes hold no complete command.
class PollReading {
 public:
  explicit PollReading(CommandReader& reader) : reader_(reader) {}
  std::string next();

 private:
  CommandReader& reader_;
  std::size_t received_ = 0;
};
