/*
 * All the replaced operators share one set of totals: the new forms allocate through counted, the
 * delete forms give back through released.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

HeapCounts counts;

void* counted(std::size_t size) {
  // A request for zero bytes becomes one, since malloc(0) may return null and that would be thrown
  // as bad_alloc.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t usable = malloc_usable_size(block);
  counts.liveBytes += usable;
  counts.allBytes += usable;
  ++counts.blocks;
  if (counts.liveBytes > counts.peakBytes) counts.peakBytes = counts.liveBytes;
  return block;
}

void released(void* block) {
  if (block == nullptr) return;
  // The size is read before the free and matches what counted added.
  counts.liveBytes -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

HeapCounts heapCounts() { return counts; }

void resetHeapPeak() { counts.peakBytes = counts.liveBytes; }

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* block) noexcept { released(block); }
void operator delete[](void* block) noexcept { released(block); }
void operator delete(void* block, std::size_t) noexcept { released(block); }
void operator delete[](void* block, std::size_t) noexcept { released(block); }
