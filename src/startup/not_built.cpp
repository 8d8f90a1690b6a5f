/*
 * Joins the step's name into one stderr line, then exits.
 */
#include "startup/not_built.h"

#include <string>

#include "platform/process.h"

void stopAtUnbuiltStep(std::string_view step) {
  std::string line = "server: ";
  line += step;
  line += " is not built yet\n";
  writeStderr(line);
  exitProcess(1);
}
