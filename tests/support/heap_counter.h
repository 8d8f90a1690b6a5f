#pragma once
// What this binary asks of the heap through operator new. Linking the heap_counter
// library replaces the global operator new and delete; counts are kept for one thread.
#include <cstddef>

struct HeapCounts {
  std::size_t liveBytes = 0;
  std::size_t peakBytes = 0;  // the most live at once since the last resetHeapPeak
  std::size_t allBytes = 0;
  std::size_t blocks = 0;
};

HeapCounts heapCounts();

/// Starts a new peak from what is live now.
void resetHeapPeak();
