#pragma once
// Start-up steps that a later stage of the program supplies.
#include <string_view>

/// Says on stderr that `step` is not built yet and ends the process with status 1.
[[noreturn]] void stopAtUnbuiltStep(std::string_view step);
