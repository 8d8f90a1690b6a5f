#include "mapfile/map_loader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "mapfile/map_decoding.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace {

// Each step in file-format order, so that the first faulty one names the error.
World decodeFields(const JsonObject& map, std::vector<Obstacle>& obstacles) {
  World world;
  world.halfSize = 0.5 * decodeNumber(findField("size", map.members));
  world.timeLimit = decodeTimeLimit(findField("timeLimit", map.members));
  world.vehicleParams = decodeMotionParams(map, "vehicleParams");
  world.martianParams = decodeMotionParams(map, "martianParams");
  // Straight into the one list the World takes over: a large map's circles are not held twice.
  obstacles.push_back(homeBase);
  decodeObstacles(map, "craters", [](const Circle& circle) -> Obstacle { return Crater{circle}; },
                  obstacles);
  decodeObstacles(map, "boulders", [](const Circle& circle) -> Obstacle { return Boulder{circle}; },
                  obstacles);
  world.runs = decodeRuns(findField("runs", map.members));
  if (world.runs.empty()) raise(ErrorKind::Empty);
  world.vehiclePose = world.runs.front().vehicle;
  world.control = idleControl;
  return world;
}

}  // namespace

World decodeMap(const JsonObject& map) {
  std::vector<Obstacle> obstacles;
  World world = decodeFields(map, obstacles);
  world.obstacles = StaticObstacles(std::move(obstacles));
  return world;
}

World loadMap(const std::string& fileName) {
  // The system would stop the name at a zero byte and open another file.
  if (fileName.find('\0') != std::string::npos) throw IoError(fileName, "openIn", "bad name");
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IoError(fileName, "openIn", errnoText(errno));
  JsonDocument document;
  try {
    document = parseJsonValue(fd);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw IoError(fileName, "closeIn", errnoText(errno));
  const auto map = document.root.object();
  if (!map) throw Failure("the map is not a JSON object");
  std::vector<Obstacle> obstacles;
  World world = decodeFields(*map, obstacles);
  // The tree goes before the grid comes, so a large map's peak holds only one of them.
  document = JsonDocument();
  world.obstacles = StaticObstacles(std::move(obstacles));
  return world;
}
