#pragma once
// A socket pair that keeps each send as one record, so tests see where the sends fell.
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/send_buffer.h"

class SendPeer {
 public:
  SendPeer() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) ADD_FAILURE() << "socketpair failed";
    serverFd_ = fds[0];
    clientFd_ = fds[1];
    buffer_ = std::make_unique<SendBuffer>(serverFd_);
  }
  ~SendPeer() {
    if (serverFd_ >= 0) close(serverFd_);
    if (clientFd_ >= 0) close(clientFd_);
  }
  SendPeer(const SendPeer&) = delete;
  SendPeer& operator=(const SendPeer&) = delete;

  SendBuffer& buffer() { return *buffer_; }
  void closeClient() {
    close(clientFd_);
    clientFd_ = -1;
  }

  /// Every send that has arrived so far, one element per send.
  std::vector<std::string> takeSends() {
    std::vector<std::string> sends;
    char bytes[2 * sendBufferCapacity];
    for (;;) {
      const ssize_t n = recv(clientFd_, bytes, sizeof bytes, MSG_DONTWAIT);
      if (n <= 0) return sends;
      sends.emplace_back(bytes, static_cast<std::size_t>(n));
    }
  }

  /// Everything that has arrived so far, as one stream.
  std::string takeText() {
    std::string text;
    for (const std::string& piece : takeSends()) text += piece;
    return text;
  }

 private:
  int serverFd_ = -1;
  int clientFd_ = -1;
  std::unique_ptr<SendBuffer> buffer_;
};
