#pragma once
// Where a writer's bytes go: a file being written (StreamedFile) or memory.
// The renderers write through this, so they are tested and fuzzed without a
// disk.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cellshow {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::span<const uint8_t> bytes) = 0;
  void Write(std::string_view text) {
    Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  // Bytes written so far.
  virtual uint64_t size() const = 0;
};

class MemorySink final : public ByteSink {
 public:
  using ByteSink::Write;
  void Write(std::span<const uint8_t> more) override {
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  uint64_t size() const override { return bytes.size(); }

  std::vector<uint8_t> bytes;
};

}  // namespace cellshow
