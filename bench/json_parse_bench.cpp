// Parsing generated maps with a comment per entry: the cost must grow linearly
// with the size, since every comment looks ahead to the end of the input.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "json/json_value.h"

namespace {

// Entries are appended until the text holds at least `bytes` characters, so the last of them and
// the tail carry it past that size. The values derive from i alone: entry 1000 has x 23.25, y
// -387.5e0 and r 2.
std::string generatedMap(std::size_t bytes) {
  std::string text = "{\"size\": 1000, \"timeLimit\": 30000, /* obstacles follow */\n \"craters\": [\n";
  for (int i = 0; text.size() < bytes; ++i) {
    text += "  {\"x\": " + std::to_string(i % 977) + ".25, \"y\": -" + std::to_string(i % 613) +
            ".5e0, \"r\": " + std::to_string(1 + i % 9) + "}, /* crater " + std::to_string(i) + " */\n";
  }
  // Every generated entry ends in a comma, so this one without a comma is needed to close the
  // array as valid JSON.
  text += "  {\"x\": 0, \"y\": 0, \"r\": 1}\n ],\n \"runs\": []}\n";
  return text;
}

// The write leaves the file offset at the end, so a reader must seek back to 0 first. The caller
// closes the descriptor.
int memoryFile(const std::string& text) {
  int fd = memfd_create("json-bench", 0);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    throw std::runtime_error("memfd");
  }
  return fd;
}

void parseGeneratedMap(benchmark::State& state) {
  // The argument counts MiB: 16 asks for 16 << 20 = 16,777,216 bytes.
  std::string text = generatedMap(static_cast<std::size_t>(state.range(0)) << 20);
  int fd = memoryFile(text);
  for (auto _ : state) {
    ::lseek(fd, 0, SEEK_SET);
    JsonDocument document = parseJsonValue(fd);
    benchmark::DoNotOptimize(document);
  }
  ::close(fd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}

BENCHMARK(parseGeneratedMap)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
