#pragma once
// How a run ended; the values are the codes the results and scores use.

enum class RunOutcome {
  KilledByMartian = 0,
  CrashedIntoCrater = 1,
  TimeLimitExceeded = 2,
  ReachedHome = 3,
};
