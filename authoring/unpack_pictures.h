#pragma once
// The picture files that unpack writes: .bin, the cells as they are; .ans,
// ANSI art with a SAUCE record, for the editors art comes from; .txt, UTF-8
// text, for a picture in one attribute. A .ans or .txt is read back as pack
// will read it before it is kept, so it holds the very same cells; a picture
// that one kind cannot carry goes to the next (.txt, then .ans, then .bin),
// and a note says why.

#include <filesystem>
#include <string>
#include <vector>

#include "authoring/manifest/manifest_writer.h"
#include "authoring/pictures/picture_cells.h"

namespace cellshow {

enum class PictureFormat { kBin, kAns, kTxt };

struct PictureFileOptions {
  PictureFormat format = PictureFormat::kBin;
  // The presentation shows attribute bit 7 as a bright background: the
  // SAUCE record of a .ans says iCE colours.
  bool bright_background = false;
};

// Writes the file for `cells` into `directory` (a new file) and returns how
// the manifest names it. `notes` gets one line for a picture that went to
// another kind than asked, naming it with `place`.
ManifestPicture WritePictureFile(const std::filesystem::path& directory, const std::string& stem,
                                 const PictureCells& cells, const std::string& place,
                                 const PictureFileOptions& options,
                                 std::vector<std::string>& notes);

}  // namespace cellshow
