/*
 * Packs a manifest in stages: lay out, check, lint and, as a separate call, write. PackManifest
 * keeps the laid-out image in memory and lets the checks read it as they would a file. What the
 * checks find stops the packing with one error, while lint warnings travel in the result;
 * PlaceInManifest words both in terms of the manifest. PackManifestFile reads the manifest first
 * and records which files went in.
 */
#include "authoring/pack.h"

#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"
#include "authoring/datafile/check.h"
#include "authoring/datafile/lint.h"
#include "platform/printable_text.h"

namespace cellshow {
namespace {

// Where in the manifest a finding about the built file belongs.
std::string PlaceInManifest(const ManifestPlaces& places, const Finding& finding) {
  if (finding.area == "presentation") return places.file + ": the presentation";
  // Menus and items count from 1, and 0 means none: menu 2, item 3 is menus[1].items[2]. A number
  // outside the known places is not used as an index; a bad item falls back to its menu, a bad
  // menu to the area.
  if (finding.menu > 0 && finding.menu <= static_cast<int>(places.menus.size())) {
    const ManifestPlaces::Menu& menu = places.menus[finding.menu - 1];
    std::string context = "menu " + QuotedText(menu.name);
    SourcePlace place = menu.place;
    if (finding.item > 0 && finding.item <= static_cast<int>(menu.items.size())) {
      context += ", item " + std::to_string(finding.item);
      place = menu.items[finding.item - 1];
    }
    return places.At(place) + ": " + context;
  }
  if (finding.area == "frame") return places.At(places.frame) + ": [frame]";
  if (finding.area == "intro screen") return places.At(places.intro) + ": [intro]";
  if (finding.area == "closing screen") return places.At(places.closing) + ": [closing]";
  if (finding.area == "settings") return places.At(places.settings) + ": [settings]";
  return places.file + ": " + finding.area;
}

}  // namespace

PackResult PackManifest(ManifestResult manifest) {
  PackResult result;
  // Layout errors know nothing of the manifest, so its name is put in front here.
  try {
    result.data_file = LayOutDataFile(manifest.model);
  } catch (const ToolError& error) {
    throw ToolError(manifest.places.file + ": " + error.what());
  }
  const DataFileImage& image = result.data_file;
  const RecordReader read = [&image](uint64_t offset, std::span<uint8_t> out) {
    image.Read(offset, out);
  };
  const std::vector<Finding> findings = CheckDataFile(image.size(), read);
  if (!findings.empty()) {
    std::string message;
    for (const Finding& finding : findings) {
      if (!message.empty()) message += "\n";
      Finding in_words = finding;
      // The area now names the menu in the manifest's words, so the number is cleared.
      in_words.menu = 0;
      in_words.area = PlaceInManifest(manifest.places, finding);
      message += DescribeFinding(in_words);
    }
    throw ToolError(message);
  }
  result.warnings = std::move(manifest.warnings);
  for (const LintWarning& warning : LintDataFile(image.size(), read)) {
    Finding where;
    where.menu = warning.menu;
    where.item = warning.item;
    where.area = warning.area;
    // "show.toml:12:1: warning: menu 'main', item 2: ...", as the manifest's own warnings.
    std::string line = PlaceInManifest(manifest.places, where);
    // The search starts behind the file name, so a ": " within the path is not taken for the
    // separator. "show.toml: the presentation" becomes "show.toml: warning: the presentation".
    const size_t context = line.find(": ", manifest.places.file.size());
    line.insert(context == std::string::npos ? line.size() : context + 2, "warning: ");
    result.warnings.push_back(line + ": " + warning.text);
  }
  result.data_file_name = std::move(manifest.data_file_name);
  result.program_name = std::move(manifest.program_name);
  result.model = std::move(manifest.model);
  return result;
}

PackResult PackManifestFile(const std::filesystem::path& manifest) {
  ManifestResult read = ReadManifestFile(manifest);
  // Collected before `read` is moved into PackManifest.
  std::vector<std::filesystem::path> inputs = {manifest};
  for (const std::string& name : read.picture_files) inputs.push_back(PicturePath(manifest, name));
  PackResult result = PackManifest(std::move(read));
  result.inputs = std::move(inputs);
  return result;
}

void WriteDataFile(const std::filesystem::path& path, const DataFileImage& data_file) {
  StreamedFile out(path);
  data_file.WriteTo(out);
  // Comes last, so an error while streaming leaves the file uncommitted.
  out.Commit();
}

}  // namespace cellshow
