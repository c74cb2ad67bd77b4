#pragma once
// Packing: a manifest and its pictures into the bytes of a data file, checked
// against the format's limits before anyone writes them anywhere.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "authoring/manifest/manifest.h"

namespace cellshow {

struct PackResult {
  // Laid out, not yet written: the records in memory and the pictures shared
  // with the model, so that writing it streams them.
  DataFileImage data_file;
  std::vector<std::string> warnings;
  PresentationModel model;
  std::string data_file_name;  // the manifest's names for what pack and build write
  std::string program_name;
  // The files the data file was made from: the manifest, then each picture.
  std::vector<std::filesystem::path> inputs;
};

// Builds the data file of a manifest already read. Throws ToolError, one
// line per problem, when the file would break a limit of the format; each
// line names the place in the manifest.
PackResult PackManifest(ManifestResult manifest);

// Reads the manifest file and its pictures, and packs them.
PackResult PackManifestFile(const std::filesystem::path& manifest);

// Writes a packed data file all or nothing (see StreamedFile), refusing
// what RequireReplaceable refuses.
void WriteDataFile(const std::filesystem::path& path, const DataFileImage& data_file);

}  // namespace cellshow
