#pragma once
// Writing a model back as a manifest: the text of the TOML file and the
// pictures it names, one .bin per picture range.

#include <string>
#include <utility>
#include <vector>

#include "authoring/presentation_model.h"

namespace cellshow {

struct ManifestFiles {
  std::string manifest;                               // the TOML text
  std::vector<std::pair<std::string, Cells>> pictures;  // file name, cells
};

// `source` is named in the manifest's opening comment.
ManifestFiles WriteManifest(const PresentationModel& model, const std::string& source);

// A TOML basic string holding `bytes` (code page 437) as UTF-8 text.
std::string TomlString(const std::string& bytes);

}  // namespace cellshow
