// Any bytes as a map file: the reader either gives a value or raises one of its
// error kinds, and never crashes, overruns or recurses without bound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "json/json_value.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int fd = memfd_create("json-fuzz", 0);
  if (fd < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    ssize_t wrote = ::write(fd, data + done, size - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  ::lseek(fd, 0, SEEK_SET);
  try {
    const JsonDocument document = parseJsonValue(fd);
    if (const auto object = document.root.object()) {
      try {
        findField("size", object->members);
      } catch (const Failure&) {
      }
    }
  } catch (const Error&) {
  }
  ::close(fd);
  return 0;
}
