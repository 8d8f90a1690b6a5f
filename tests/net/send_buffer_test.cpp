#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/number_text.h"
#include "net/send_buffer.h"
#include "command_socket_pair.h"
#include "platform/process.h"
#include "send_test_peer.h"

namespace {

// Distinct bytes, so a lost, repeated or reordered byte shows in the stream.
std::string pattern(std::size_t length, std::size_t start = 0) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('!' + (start + i) % 90);
  return text;
}

std::vector<std::size_t> sizes(const std::vector<std::string>& sends) {
  std::vector<std::size_t> result;
  for (const std::string& send : sends) result.push_back(send.size());
  return result;
}

void endMessage(SendBuffer& buffer) {
  appendByte(buffer, ';');
  flushSendBuffer(buffer, buffer.fill());
}

struct MessageCase {
  const char* description;
  std::size_t bodyLength;  // bytes before the closing ";"
  std::vector<std::size_t> sends;
};

TEST(SendBuffer, MessageLeavesInFullBuffersThenTheRest) {
  const MessageCase cases[] = {
      {"exactly 1200 bytes: one send at the end", 1199, {1200}},
      {"1201 bytes: the 1201st byte sends 1200", 1200, {1200, 1}},
      {"2500 bytes", 2499, {1200, 1200, 100}},
      {"a short message", 7, {8}},
  };
  for (const MessageCase& row : cases) {
    for (const bool byteByByte : {true, false}) {
      SendPeer peer;
      const std::string body = pattern(row.bodyLength);
      if (byteByByte) {
        for (char byte : body) appendByte(peer.buffer(), byte);
      } else {
        appendString(peer.buffer(), body);
      }
      endMessage(peer.buffer());
      const std::vector<std::string> sends = peer.takeSends();
      EXPECT_EQ(sizes(sends), row.sends) << row.description << (byteByByte ? ", bytes" : ", string");
      std::string stream;
      for (const std::string& send : sends) stream += send;
      EXPECT_EQ(stream, body + ";") << row.description;
      EXPECT_EQ(peer.buffer().fill(), 0) << row.description;
    }
  }
}

struct AppendCase {
  const char* description;
  std::size_t fillBefore;
  std::size_t appended;
  std::vector<std::size_t> sends;
  int fillAfter;
};

TEST(SendBuffer, AppendStringFillsTheRoomBeforeSending) {
  const AppendCase cases[] = {
      {"fits the room exactly: no send", 1000, 200, {}, 1200},
      {"one byte more than the room", 1000, 201, {1200}, 1},
      {"full buffer, one byte", 1200, 1, {1200}, 1},
      {"empty string into a full buffer", 1200, 0, {}, 1200},
      {"empty string into a part-filled buffer", 5, 0, {}, 5},
      {"3000 bytes into the empty buffer", 0, 3000, {1200, 1200}, 600},
      {"exactly two buffers", 0, 2400, {1200}, 1200},
  };
  for (const AppendCase& row : cases) {
    SendPeer peer;
    const std::string before = pattern(row.fillBefore);
    const std::string appended = pattern(row.appended, row.fillBefore);
    appendString(peer.buffer(), before);
    appendString(peer.buffer(), appended);
    const std::vector<std::string> sends = peer.takeSends();
    EXPECT_EQ(sizes(sends), row.sends) << row.description;
    EXPECT_EQ(peer.buffer().fill(), row.fillAfter) << row.description;

    flushSendBuffer(peer.buffer(), peer.buffer().fill());
    std::string stream;
    for (const std::string& send : sends) stream += send;
    stream += peer.takeText();
    EXPECT_EQ(stream, before + appended) << row.description;
  }
}

TEST(SendBuffer, FlushOfNothingSendsNothing) {
  SendPeer peer;
  appendString(peer.buffer(), "abc");
  flushSendBuffer(peer.buffer(), 0);
  EXPECT_TRUE(peer.takeSends().empty());
  EXPECT_EQ(peer.buffer().fill(), 3);
}

TEST(SendBuffer, AFieldCrossingTheEndIsSplitInOrder) {
  // The '-' takes the last place; the full buffer leaves when the magnitude's text arrives.
  SendPeer field;
  appendString(field.buffer(), pattern(1199));
  writeReal(field.buffer(), -1.5);
  appendByte(field.buffer(), ';');
  flushSendBuffer(field.buffer(), field.buffer().fill());
  EXPECT_EQ(field.takeSends(), (std::vector<std::string>{pattern(1199) + "-", "1.500 ;"}));
}

TEST(SendBuffer, AByteIntoAFullBufferSendsItFirst) {
  SendPeer peer;
  appendString(peer.buffer(), pattern(1200));
  EXPECT_TRUE(peer.takeSends().empty());
  appendByte(peer.buffer(), ' ');
  EXPECT_EQ(sizes(peer.takeSends()), (std::vector<std::size_t>{1200}));
  EXPECT_EQ(peer.buffer().fill(), 1);
  flushSendBuffer(peer.buffer(), peer.buffer().fill());
  EXPECT_EQ(peer.takeText(), " ");
}

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(SendBufferDeathTest, AFailedSendReportsAndExits) {
  char path[] = "/tmp/send_buffer_test_XXXXXX";
  const int out = mkstemp(path);
  ASSERT_GE(out, 0);
  SendPeer peer;
  peer.closeClient();
  EXPECT_EXIT(
      {
        signal(SIGPIPE, SIG_IGN);
        dup2(out, STDOUT_FILENO);
        appendString(peer.buffer(), "T 0 ;");
        flushSendBuffer(peer.buffer(), peer.buffer().fill());
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(readFile(path), "ERROR: Broken pipe (pipe)\n");
  close(out);
  unlink(path);
}

TEST(SendBufferDeathTest, TheErrorLineIsOutBeforeAFailingClose) {
  // A descriptor that is none: the send fails, and then so does the close.
  char path[] = "/tmp/send_buffer_test_XXXXXX";
  const int out = mkstemp(path);
  ASSERT_GE(out, 0);
  EXPECT_EXIT(
      {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        SendBuffer buffer(-1);
        try {
          appendString(buffer, "T 0 ;");
          flushSendBuffer(buffer, buffer.fill());
        } catch (...) {
          handleUncaughtException(std::current_exception());
        }
        std::_Exit(3);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(readFile(path), "ERROR: Bad file descriptor (badf)\nuncaught exception: SysErr\n");
  close(out);
  unlink(path);
}

// The server's end of a stream pair, with a small send buffer so that a peer that does
// not read holds up a send within a few messages, and the stall bound passed in.
void limitSmallSends(int socket, SimTime stallLimit) {
  const int bufferSize = 8192;
  ASSERT_EQ(setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize), 0);
  limitSendStall(socket, stallLimit);
}

TEST(SendBufferDeathTest, ASendThatAcceptsNothingForTheBoundFailsOnce) {
  char path[] = "/tmp/send_buffer_test_XXXXXX";
  const int out = mkstemp(path);
  ASSERT_GE(out, 0);
  SocketPair pair;
  EXPECT_EXIT(
      {
        alarm(20);  // a send without its bound would wait for ever
        dup2(out, STDOUT_FILENO);
        limitSmallSends(pair.serverFd, milliseconds(300));
        SendBuffer buffer(pair.serverFd);
        for (;;) {
          appendString(buffer, pattern(1199));
          endMessage(buffer);
        }
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(readFile(path), "ERROR: Resource temporarily unavailable (again)\n");
  close(out);
  unlink(path);
}

// One slice of a scripted send: the bytes it accepts, or none, and the unsent count the
// socket tells after it.
struct Slice {
  ssize_t accepted;  // -1: none, the send waited the whole slice
  int unsent;
};
Slice accepts(ssize_t bytes) { return {bytes, 0}; }
Slice quiet(int unsent) { return {-1, unsent}; }

// Plays one slice per send and leaves a byte in `tally` for each; a send past the script
// ends the process with status 2.
class ScriptedLink final : public SendLink {
 public:
  ScriptedLink(std::vector<Slice> script, int tally) : script_(std::move(script)), tally_(tally) {}
  ssize_t send(const char*, std::size_t) override {
    if (next_ == script_.size()) std::_Exit(2);
    current_ = script_[next_++];
    if (write(tally_, "s", 1) != 1) std::_Exit(3);
    if (current_.accepted >= 0) return current_.accepted;
    errno = EAGAIN;
    return -1;
  }
  int unsent() override { return current_.unsent; }

 private:
  std::vector<Slice> script_;
  std::size_t next_ = 0;
  Slice current_{};
  int tally_;
};

// A file that a death test's child writes and the test reads afterwards.
struct ChildFile {
  ChildFile() : fd(mkstemp(path)) {}
  ~ChildFile() {
    close(fd);
    unlink(path);
  }
  std::string text() const { return readFile(path); }

  char path[29] = "/tmp/send_buffer_test_XXXXXX";
  int fd;
};

struct StallCase {
  const char* description;
  std::vector<Slice> script;  // for 100 bytes, against a bound of three slices
  std::size_t slicesPlayed;
  bool fails;
};

TEST(SendBufferDeathTest, FailsAtTheLastOfAsManySlicesAsItsBoundWithNoByteAcceptedOrDelivered) {
  const StallCase cases[] = {
      {"bytes accepted in a slice keep the send going",
       {accepts(10), quiet(1010), quiet(1010), accepts(10), quiet(1020), quiet(1020), accepts(80)},
       7, false},
      {"bytes delivered while nothing is accepted for longer than the bound keep it going",
       {quiet(500), quiet(400), quiet(300), quiet(200), quiet(100), accepts(100)}, 6, false},
      {"three quiet slices fail at the third",
       {quiet(500), quiet(500), quiet(500), accepts(100)}, 3, true},
      {"the quiet run counts from the last bytes accepted",
       {quiet(500), quiet(500), accepts(10), quiet(510), quiet(510), quiet(510), accepts(90)}, 6,
       true},
      {"the quiet run counts from the last delivery",
       {quiet(500), quiet(400), quiet(400), quiet(400), quiet(400), accepts(100)}, 5, true},
  };
  for (const StallCase& row : cases) {
    SCOPED_TRACE(row.description);
    ChildFile out;
    ChildFile tally;
    ASSERT_GE(out.fd, 0);
    ASSERT_GE(tally.fd, 0);
    EXPECT_EXIT(
        {
          dup2(out.fd, STDOUT_FILENO);
          ScriptedLink link(row.script, tally.fd);
          SendBuffer buffer(open("/dev/null", O_WRONLY));
          appendString(buffer, pattern(100));
          flushSendBuffer(buffer, buffer.fill(), link, 3);
          std::_Exit(0);
        },
        testing::ExitedWithCode(row.fails ? 1 : 0), "");
    EXPECT_EQ(out.text(), row.fails ? "ERROR: Resource temporarily unavailable (again)\n" : "");
    EXPECT_EQ(tally.text().size(), row.slicesPlayed);
  }
}

void setBufferSize(int socket, int option, int size) {
  if (setsockopt(socket, SOL_SOCKET, option, &size, sizeof size) != 0) std::abort();
}

// The two ends of a stream: a local pair, or TCP on the loopback as the server's socket
// is, where the client's small reads open its window a segment at a time.
struct StreamPair {
  StreamPair(bool loopback, int clientReceiveBuffer) {
    if (!loopback) {
      int fds[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
      serverFd = fds[0];
      clientFd = fds[1];
      return;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      std::abort();
    }
    clientFd = socket(AF_INET, SOCK_STREAM, 0);
    // Before connecting, so that the window offered from the start is this small.
    if (clientReceiveBuffer > 0) setBufferSize(clientFd, SO_RCVBUF, clientReceiveBuffer);
    if (connect(clientFd, reinterpret_cast<sockaddr*>(&address), length) != 0) std::abort();
    serverFd = accept(listener, nullptr, nullptr);
    close(listener);
  }
  ~StreamPair() {
    close(serverFd);
    close(clientFd);
  }
  int serverFd = -1;
  int clientFd = -1;
};

struct SlowPeerCase {
  const char* description;
  bool loopback;
  int clientReceiveBuffer;  // 0 keeps the default
  int serverSendBuffer;     // 0 keeps the default
  int sendBufferCutTo;      // the server's send buffer 300 ms into the send; 0 for no cut
  std::size_t bytes;
  std::size_t bytesPerRead;  // for the first 3 s, then as much as there is
  int readEveryMs;           // for the first 3 s
};

TEST(SendBufferDeathTest, AClientThatReadsALittleAtATimeKeepsTheSendGoing) {
  // Each send lasts longer than its 1 s bound.
  const SlowPeerCase cases[] = {
      {"a local pair read 2400 bytes every 100 ms: a byte accepted within every bound", false,
       0, 8192, 0, 60'000, 2400, 100},
      {"the loopback read 8000 bytes every 50 ms for 3 s", true, 0, 0, 0, 16'000'000, 8000, 50},
      // The queue holds far more than the cut buffer, so for 3 s no send accepts a byte: only
      // the delivery of the client's reads keeps the send going.
      {"the loopback read 1000 bytes every 50 ms for 3 s behind a cut send buffer", true, 4096,
       262'144, 4608, 16'000'000, 1000, 50},
  };
  for (const SlowPeerCase& row : cases) {
    SCOPED_TRACE(row.description);
    const std::string message = pattern(row.bytes);
    EXPECT_EXIT(
        {
          alarm(30);
          StreamPair pair(row.loopback, row.clientReceiveBuffer);
          if (row.serverSendBuffer > 0) {
            setBufferSize(pair.serverFd, SO_SNDBUF, row.serverSendBuffer);
          }
          limitSendStall(pair.serverFd, seconds(1));
          std::string received;
          std::thread client([&] {
            const auto slowUntil = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            std::string chunk(1 << 20, '\0');
            while (received.size() < message.size()) {
              const bool slow = std::chrono::steady_clock::now() < slowUntil;
              if (slow) std::this_thread::sleep_for(std::chrono::milliseconds(row.readEveryMs));
              const ssize_t n =
                  recv(pair.clientFd, chunk.data(), slow ? row.bytesPerRead : chunk.size(), 0);
              if (n <= 0) break;
              received.append(chunk, 0, static_cast<std::size_t>(n));
            }
          });
          std::thread cut([&] {
            if (row.sendBufferCutTo == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            setBufferSize(pair.serverFd, SO_SNDBUF, row.sendBufferCutTo);
          });
          SendBuffer buffer(pair.serverFd);
          appendString(buffer, message);
          flushSendBuffer(buffer, buffer.fill());
          client.join();
          cut.join();
          std::_Exit(received == message ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
