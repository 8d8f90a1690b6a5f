#pragma once
// Test input: bytes behind a file descriptor, as the reader sees a map file.
#include <sys/mman.h>
#include <unistd.h>

#include "platform/errors.h"

#include <stdexcept>
#include <string>
#include <string_view>

class InputFile {
 public:
  explicit InputFile(std::string_view bytes) : fd_(memfd_create("json-input", 0)) {
    if (fd_ < 0) throw std::runtime_error("memfd_create");
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t wrote = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (wrote <= 0) throw std::runtime_error("write");
      done += static_cast<std::size_t>(wrote);
    }
    ::lseek(fd_, 0, SEEK_SET);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  int fd_;
};

/// What an error of the reader is called in a report, with a Failure's message.
template <typename Action>
std::string errorOf(Action action) {
  try {
    action();
  } catch (const Failure& failure) {
    return "Fail: " + failure.message();
  } catch (const Error& error) {
    return std::string(errorKindName(error.kind()));
  }
  return "no error";
}
