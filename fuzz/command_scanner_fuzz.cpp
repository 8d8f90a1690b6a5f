// Feeds arbitrary bytes to the command scanner in arbitrary chunks and checks that
// every chunking frames the same commands as one pass over the whole stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/command_reader.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

// Input: a length byte (chunk of 1 + byte % 64 bytes), that many bytes, and so on.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CommandScanner scanner;
  std::string delivered;
  std::size_t commandStart = 0;  // in `delivered`, where the next command begins
  std::size_t at = 0;
  while (at < size) {
    std::size_t length = 1 + data[at++] % 64;
    if (length > size - at) length = size - at;
    std::string_view chunk(reinterpret_cast<const char*>(data + at), length);
    at += length;
    scanner.append(chunk);
    delivered.append(chunk);
    for (;;) {
      std::size_t end = delivered.find(commandTerminator, commandStart);
      std::size_t unread = delivered.size() - commandStart;
      bool complete = end != std::string::npos && end - commandStart <= maxCommandLength;
      CommandScanner::Result result = scanner.next();
      if (result.status == CommandScanner::Status::Command) {
        require(complete);
        require(result.command == delivered.substr(commandStart, end - commandStart));
        commandStart = end + 1;
        continue;
      }
      if (result.status == CommandScanner::Status::TooLong) {
        require(!complete && unread > maxCommandLength);
        return 0;
      }
      require(end == std::string::npos && unread <= maxCommandLength);
      require(scanner.avail() == unread);
      break;
    }
  }
  return 0;
}
