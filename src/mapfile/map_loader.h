#pragma once
// From the map-file name to the World.
#include <string>

#include "json/json_value.h"
#include "mapfile/world.h"

/// Opens the file read-only, parses its first JSON value, closes it, then decodes.
/// Errors: Io (open, read or close), Fail (bad JSON, not an object, any decoding
/// fault), Incomplete (not UTF-8), Empty (no runs), Overflow (a too long time limit).
World loadMap(const std::string& fileName);

/// Decodes the top-level object, key by key in the fixed order "size", "timeLimit",
/// "vehicleParams", "martianParams", "craters", "boulders", "runs"; the first
/// faulty key decides the error.
World decodeMap(const JsonObject& map);
