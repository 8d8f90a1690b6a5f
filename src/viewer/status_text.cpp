/*
 * Builds the text column from the finished results and the two time values. One running number
 * labels the lines and also decides, after the last result, whether a run is still in progress.
 */
#include "viewer/status_text.h"

#include "net/number_text.h"
#include "platform/checked_time.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "sched/run_end.h"

namespace {

std::string runPrefix(std::int32_t number) { return "Run " + intText(number) + ": "; }

// A code outside the four reads as a kill, as the console line's table has no other row.
std::string_view statusOutcomeText(RunOutcome outcome) {
  // Checked as a plain integer, since the enum may hold a value outside its named ones.
  const auto code = static_cast<int>(outcome);
  if (code < 0 || code > static_cast<int>(RunOutcome::ReachedHome)) {
    return outcomeText(RunOutcome::KilledByMartian);
  }
  return outcomeText(outcome);
}

}  // namespace

std::vector<std::string> statusLines(const std::vector<RunResult>& results,
                                     std::int32_t firstRunNumber, const SimTime& runStart,
                                     const SimTime& lastStepTime, std::int32_t runCount) {
  std::vector<std::string> lines;
  std::int32_t number = firstRunNumber;
  for (const RunResult& result : results) {
    std::string line = runPrefix(number);
    line += statusOutcomeText(result.outcome);
    line += "; score = ";
    line += millisText(result.score);
    lines.push_back(std::move(line));
    if (__builtin_add_overflow(number, 1, &number)) raise(ErrorKind::Overflow);
  }
  // With two results, a first number of 1 and runCount 3, number is 3 and a progress line follows;
  // with three results it is 4 and none does.
  if (number > runCount) return lines;
  const SimTime elapsed = subtractTime(lastStepTime, runStart);
  // SimTime counts nanoseconds: 12,500,000,000 gives 12.5.
  const double seconds = static_cast<double>(elapsed) / 1e9;
  lines.push_back(runPrefix(number) + formatReal(seconds, 1) + " sec");
  return lines;
}
