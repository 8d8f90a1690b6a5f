// Loading a map of 1 000 000 boulders (about 37 MB, the same file that
// scripts/large-map-load writes): the time of one load, and how many bytes and
// heap blocks it asks for, at most and in all.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "heap_counter.h"
#include "mapfile/map_loader.h"

namespace {

std::string largeMap() {
  std::string text =
      "{\"size\": 2000, \"timeLimit\": 60000,\n"
      " \"vehicleParams\": {\"maxSpeed\": 12, \"accel\": 4, \"brake\": 9, \"turn\": 30, \"hardTurn\": 90,"
      " \"rotAccel\": 360, \"frontView\": 60, \"rearView\": 15},\n"
      " \"martianParams\": {\"maxSpeed\": 8, \"accel\": 3, \"brake\": 6, \"turn\": 35, \"hardTurn\": 80,"
      " \"rotAccel\": 240, \"frontView\": 30, \"rearView\": 10},\n"
      " \"craters\": [{\"x\": 35, \"y\": 20, \"r\": 6}],\n \"boulders\": [\n";
  char row[96];
  for (long i = 0; i < 1'000'000; ++i) {
    // Both coordinates are scattered by modular arithmetic, so each call gives the same text. x
    // counts tenths from -9999 to 9999: i = 3 gives 23757 % 19999 - 9999 = -6241.
    const long x = (i * 7919) % 19999 - 9999;
    const long y = (i * 104729) % 1999 - 999;
    // Integer division cuts toward zero, so a negative x is rounded down by hand: -15 gives -(24 /
    // 10) = -2, and -20 gives -(29 / 10) = -2.
    const long floorTenth = x >= 0 ? x / 10 : -((-x + 9) / 10);
    // The separator goes before each row but the first, which leaves no comma after the last one.
    std::snprintf(row, sizeof row, "%s  {\"x\": %ld.%ld, \"y\": %ld, \"r\": %ld.5}", i == 0 ? "" : ",\n",
                  floorTenth, std::labs(x) % 10, y, 1 + i % 7);
    text += row;
  }
  text += "\n ],\n \"runs\": [{\"vehicle\": {\"x\": 85, \"y\": 85, \"dir\": -135},"
          " \"enemies\": [{\"x\": 40, \"y\": 60, \"dir\": 200, \"speed\": 2, \"view\": 35}]}]}\n";
  return text;
}

void loadLargeMap(benchmark::State& state) {
  const std::string text = largeMap();
  const int fd = memfd_create("large-map", 0);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("memfd");
  }
  // Opening this path makes a new file description that starts at offset 0, so each load reads the
  // whole text although the write left fd at its end.
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Each iteration overwrites these, so the counters report the last load.
  std::size_t peak = 0, bytes = 0, count = 0;
  for (auto _ : state) {
    resetHeapPeak();
    // The map text is on the heap already, so every figure is taken as a difference from this
    // point.
    const HeapCounts before = heapCounts();
    {
      // The peak is read while the World still stands; the inner scope then destroys it before the
      // totals are read.
      World world = loadMap(path);
      benchmark::DoNotOptimize(world);
      peak = heapCounts().peakBytes - before.liveBytes;
    }
    bytes = heapCounts().allBytes - before.allBytes;
    count = heapCounts().blocks - before.blocks;
  }
  ::close(fd);
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  state.counters["peak_per_file_byte"] = static_cast<double>(peak) / static_cast<double>(text.size());
  state.counters["allocated_bytes"] = static_cast<double>(bytes);
  state.counters["heap_blocks"] = static_cast<double>(count);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(loadLargeMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

