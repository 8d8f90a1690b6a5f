#include "mapfile/map_loader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "mapfile/map_decoding.h"
#include "mapfile/obstacle_index.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace {

World buildWorld(double size, SimTime timeLimit, const MotionParams& vehicleParams,
                 const MotionParams& martianParams, const std::vector<Circle>& craters,
                 const std::vector<Circle>& boulders, std::vector<RunSpec> runs) {
  if (runs.empty()) raise(ErrorKind::Empty);
  World world;
  world.halfSize = 0.5 * size;
  world.timeLimit = timeLimit;
  world.vehicleParams = vehicleParams;
  world.martianParams = martianParams;
  world.obstacles.reserve(1 + craters.size() + boulders.size());
  world.obstacles.push_back(homeBase);
  for (const Circle& circle : craters) world.obstacles.push_back(Crater{circle});
  for (const Circle& circle : boulders) world.obstacles.push_back(Boulder{circle});
  world.vehiclePose = runs.front().vehicle;
  world.runs = std::move(runs);
  world.control = idleControl;
  world.obstacleIndex = std::make_shared<const ObstacleIndex>(world.obstacles);
  return world;
}

}  // namespace

World decodeMap(const JsonObject& map) {
  const double size = decodeNumber(findField("size", map.members));
  const SimTime timeLimit = decodeTimeLimit(findField("timeLimit", map.members));
  const MotionParams vehicleParams = decodeMotionParams(map, "vehicleParams");
  const MotionParams martianParams = decodeMotionParams(map, "martianParams");
  const std::vector<Circle> craters = decodeCircles(map, "craters");
  const std::vector<Circle> boulders = decodeCircles(map, "boulders");
  std::vector<RunSpec> runs = decodeRuns(findField("runs", map.members));
  return buildWorld(size, timeLimit, vehicleParams, martianParams, craters, boulders,
                    std::move(runs));
}

World loadMap(const std::string& fileName) {
  // The system would stop the name at a zero byte and open another file.
  if (fileName.find('\0') != std::string::npos) throw IoError(fileName, "openIn", "bad name");
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw IoError(fileName, "openIn", errnoText(errno));
  JsonValue value;
  try {
    value = parseJsonValue(fd);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) throw IoError(fileName, "closeIn", errnoText(errno));
  const auto* map = std::get_if<JsonObject>(&value.node);
  if (map == nullptr) throw Failure("the map is not a JSON object");
  return decodeMap(*map);
}
