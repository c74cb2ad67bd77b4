// libFuzzer entry for the target of the same name in fuzz/targets/.

#include <cstddef>
#include <cstdint>

#include "fuzz/targets/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cellshow::fuzz::ArtworxPictureTarget(data, size);
  return 0;
}
