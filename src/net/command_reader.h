#pragma once
// The only place that takes bytes from the client: frames them into commands at ";"
// without ever waiting for more.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char commandTerminator = ';';
inline constexpr std::size_t maxCommandLength = 4;
inline constexpr std::size_t receiveChunkSize = 1024;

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
  CommandScanner& scanner() { return scanner_; }

 private:
  int socket_;
  CommandScanner scanner_;
};

/// The next complete command without its ";" (0 to 4 bytes), or "" when none can be had
/// without waiting. Failure for a fifth byte before ";" or the client's end of stream;
/// any other receive error is reported as the "ERROR: " line and ends the process.
std::string readCommand(CommandReader& reader);

/// readCommand that receives only while `receivesLeft` is above 0, counting each receive
/// off; with none left, "" once the held bytes hold no complete command.
std::string readCommand(CommandReader& reader, int& receivesLeft);
