#pragma once
// Unpacking: a data file into a directory holding a manifest and one picture
// file per range (a range that several parts show is one file), which pack
// turns back into a file that plays the same (for a file that pack wrote,
// into the very same bytes). The records are read, the pictures copied out
// range by range: memory stays small for a data file of any size.

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/unpack_pictures.h"

namespace cellshow {

inline constexpr const char* kUnpackedManifestName = "manifest.toml";

enum class RoundTrip {
  kSameBytes,   // packing the manifest gives the file back byte for byte
  kPlaysSame,   // a file laid out differently that plays the same
  kDiffers,     // it would play differently; see the notes
  kDoesNotPack  // pack refuses the manifest as it stands; see the notes
};

struct UnpackReport {
  size_t pictures = 0;
  size_t findings = 0;              // problems that check reports in the file
  std::vector<std::string> notes;   // what could not be carried over as it was
  // Pictures written as another kind than asked, and why.
  std::vector<std::string> format_notes;
  // Pictures larger than pack takes: the manifest cannot be packed as it is.
  std::vector<std::string> oversized;
  RoundTrip round_trip = RoundTrip::kSameBytes;
  std::vector<std::string> round_trip_notes;
};

// Writes the directory `directory`, which must not exist yet or be empty.
// Everything goes into a temporary directory beside it first, so a failure
// leaves nothing behind. Then tells how close the round trip comes: on the
// model when it lays out as the very same bytes, else by packing the
// manifest again in memory.
UnpackReport UnpackDataFile(const std::filesystem::path& data_file,
                            const std::filesystem::path& directory,
                            PictureFormat format = PictureFormat::kBin);

}  // namespace cellshow
