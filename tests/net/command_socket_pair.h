#pragma once
// A connected socket pair: the server's end for a CommandReader, the other the client's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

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

inline std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}
