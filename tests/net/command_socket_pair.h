#pragma once
// A connected socket pair: the server's end for a CommandReader, the other the client's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

struct SocketPair {
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    serverFd = fds[0];
    clientFd = fds[1];
  }
  ~SocketPair() {
    close(serverFd);
    closeClient();
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  void send(const std::string& bytes) {
    ASSERT_EQ(::send(clientFd, bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
  }
  void closeClient() {
    if (clientFd >= 0) close(clientFd);
    clientFd = -1;
  }

  int serverFd = -1;
  int clientFd = -1;
};

/// `count` copies of `command`, as a reader gives them one by one.
inline std::vector<std::string> times(int count, const std::string& command) {
  return std::vector<std::string>(static_cast<std::size_t>(count), command);
}

inline std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}
