// Any bytes as a map file: loading either gives a World that keeps the decoder's
// promises or raises one of the program's error kinds; it never crashes or hangs.
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "mapfile/map_loader.h"
#include "platform/errors.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void checkHeading(const Pose& pose) {
  require(pose.heading >= -180.0 && pose.heading <= 180.0);
  require(std::isfinite(pose.dirVec.x) && std::isfinite(pose.dirVec.y));
  require(pose.rotRate == 0.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("mapfile-fuzz", 0);
  if (fd < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(fd, data + done, size - done);
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  try {
    // Through the path so that loading opens, reads and closes a file of its own.
    const World world = loadMap("/proc/self/fd/" + std::to_string(fd));
    require(!world.runs.empty());
    // Room for every score: 2 × |limit| + 1000 ms.
    require(world.timeLimit >= -4'611'686'017'927'000'000 && world.timeLimit <= 4'611'686'017'927'000'000);
    require(world.obstacles.size() != 0 && world.obstacles[0] == homeBase);
    require(world.vehiclePose == world.runs.front().vehicle);
    for (const RunSpec& run : world.runs) {
      checkHeading(run.vehicle);
      require(run.vehicle.speed == 0.0);
      for (std::size_t i = 0; i < run.martians.size(); ++i) {
        require(run.martians[i].index == static_cast<std::int32_t>(i));
        checkHeading(run.martians[i].pose);
      }
    }
  } catch (const Error&) {
  }
  ::close(fd);
  return 0;
}
