// Any bytes as a map file: the reader either gives a value or raises one of its
// error kinds, and never crashes, overruns or recurses without bound. Every
// handle of the tree it gives leads to live storage, and an integer is held
// outside the tree exactly when it does not fit 64 bits.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "json/json_value.h"
#include "platform/errors.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void walk(const JsonValue& root) {
  std::vector<const JsonValue*> pending{&root};
  while (!pending.empty()) {
    const JsonValue* value = pending.back();
    pending.pop_back();
    if (const auto object = value->object()) {
      for (const JsonField& member : object->members) {
        require(member.key == member.key.text());
        pending.push_back(&member.value);
      }
    } else if (const auto array = value->array()) {
      for (const JsonValue& element : array->elements) pending.push_back(&element);
    } else if (const auto integer = value->integer()) {
      const mpz_class exact = integer->exact();
      require(mpz_fits_slong_p(exact.get_mpz_t()) == static_cast<bool>(integer->small()));
    }
  }
}

}  // namespace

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
    walk(document.root);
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
