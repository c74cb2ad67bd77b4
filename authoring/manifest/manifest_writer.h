#pragma once
// Writing a model back as a manifest: the text of the TOML file and the
// pictures it names, one file per picture. Parts that share a picture (a page
// that several items show) name the one file.

#include <functional>
#include <string>
#include <vector>

#include "authoring/manifest/presentation_model.h"

namespace cellshow {

// A picture of the manifest: a file beside it.
struct ManifestPicture {
  std::string file_name;
  // The key's value in the manifest: the name as a TOML string, or a table
  // with the options the file is read with ({ file = "a.txt", attribute = 0x1F }).
  std::string value;
};

// Makes the file for a picture the first time the manifest names it: `stem`
// is its name without the extension ("menu-2-item-3"), `place` where it is
// first used ("menu 2, item 3").
using PictureFileMaker = std::function<ManifestPicture(
    const std::string& stem, const PictureCells& cells, const std::string& place)>;

// A .bin per picture, named and not written.
ManifestPicture BinPicture(const std::string& stem);

struct ManifestFiles {
  std::string manifest;  // the TOML text
  struct Picture {
    std::string file_name;
    PictureCells cells;
    std::string place;  // where it is first used
  };
  std::vector<Picture> pictures;  // in the order the manifest names them
};

// `source` is named in the manifest's opening comment, `kinds` (".bin
// files", say) in the comment that tells where the pictures are.
ManifestFiles WriteManifest(const PresentationModel& model, const std::string& source);
ManifestFiles WriteManifest(const PresentationModel& model, const std::string& source,
                            const std::string& kinds, const PictureFileMaker& make_file);

// A TOML basic string holding `bytes` (code page 437) as UTF-8 text.
std::string TomlString(const std::string& bytes);

}  // namespace cellshow
