#pragma once
// The manifest: a TOML file that describes a presentation in words an author
// can read and write (see docs/manifest.md). Reading one gives the model that
// pack builds a data file from, with every picture loaded, and the place in
// the manifest of every part, so that later problems can point back to it.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/manifest/presentation_model.h"
#include "authoring/pictures/picture.h"

namespace cellshow {

struct SourcePlace {
  int line = 0;
  int column = 0;
};

struct ManifestPlaces {
  std::string file;  // the manifest's name, as given
  SourcePlace settings;
  SourcePlace frame;
  SourcePlace intro;
  SourcePlace closing;
  struct Menu {
    std::string name;
    SourcePlace place;
    std::vector<SourcePlace> items;
  };
  std::vector<Menu> menus;

  // "show.toml:12:5" (just the file when the place is not known).
  std::string At(SourcePlace place) const;
};

inline constexpr const char* kDefaultDataFileName = "SHOW.DAT";

struct ManifestResult {
  PresentationModel model;
  ManifestPlaces places;
  std::vector<std::string> warnings;  // whole lines: "show.toml:3:1: warning: ..."
  // The files `cellshow pack` and `cellshow build` write beside the manifest
  // when no other name is given: keys data_file and program.
  std::string data_file_name;
  std::string program_name;
  // Every picture file the manifest names, once each, as written there.
  std::vector<std::string> picture_files;
};

// Reads a picture named in the manifest; the path is as written there.
using PictureLoader =
    std::function<DecodedPicture(const std::filesystem::path& name, const PictureOptions& options)>;

// Where a picture named in `manifest` is: a relative name is taken from the
// manifest's directory.
std::filesystem::path PicturePath(const std::filesystem::path& manifest,
                                  const std::filesystem::path& name);

// Loads pictures from files beside the manifest (a relative name is taken
// from the manifest's directory).
PictureLoader PicturesBeside(const std::filesystem::path& manifest);

// Parses manifest text. Throws ToolError with "file:line:column: what is
// wrong" for the first problem found.
ManifestResult ReadManifest(std::string_view text, const std::string& file_name,
                            const PictureLoader& load_picture);

// Reads the manifest file and the pictures beside it.
ManifestResult ReadManifestFile(const std::filesystem::path& path);

}  // namespace cellshow
