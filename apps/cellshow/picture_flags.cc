/*
 * Turns the picture options of the command line into the PictureOptions that decoders take, and
 * refuses those a picture's kind has no use for. AddPictureFlags binds the parser to a
 * PictureFlags object, which must therefore outlive the parsing. An empty string, a zero width or
 * a false flag stands for "not given" throughout.
 */
#include "apps/cellshow/picture_flags.h"

#include "authoring/base/file_io.h"
#include "authoring/base/tool_error.h"

namespace cellshow::tool {

bool PictureFlags::Given() const {
  return !encoding.empty() || !wrap.empty() || width > 0 || approximate;
}

PictureOptions PictureFlags::Options() const {
  PictureOptions options;
  options.spelling = OptionSpelling::kCommandLine;
  if (!encoding.empty()) {
    // Anything but cp437 becomes UTF-8 here; the IsMember check at registration is what limits the
    // text to the two names. The wrap rule below is chosen the same way.
    options.encoding = encoding == "cp437" ? TextEncoding::kCp437 : TextEncoding::kUtf8;
  }
  if (!wrap.empty()) options.wrap = wrap == "deferred" ? WrapRule::kDeferred : WrapRule::kImmediate;
  // A zero width is not passed on, so the default of PictureOptions stays in place.
  if (width > 0) options.width = width;
  options.approximate = approximate;
  return options;
}

void PictureFlags::CheckTakenBy(const std::filesystem::path& picture) const {
  const PictureDecoder decoder = DecoderFor(picture);
  if (decoder == nullptr) return;  // the loader names the unknown kind
  const struct {
    bool given;
    PictureOption option;
    const char* flag;
  } flags[] = {
      {!encoding.empty(), PictureOption::kEncoding, "--encoding"},
      {!wrap.empty(), PictureOption::kWrap, "--wrap"},
      {width > 0, PictureOption::kWidth, "--width"},
      {approximate, PictureOption::kApproximate, "--approximate"},
  };
  // The order of the table decides which flag is named when several do not apply: --encoding is
  // reported before --width.
  for (const auto& flag : flags) {
    if (flag.given && !OptionApplies(flag.option, decoder)) {
      throw ToolError(std::string(flag.flag) + " applies only to " +
                      KindsTakingOption(flag.option) + ", not to " +
                      Quoted(picture));
    }
  }
}

void AddPictureFlags(CLI::App& app, PictureFlags& flags) {
  app.add_option("--encoding", flags.encoding, "cp437 or utf-8, instead of the guess")
      ->check(CLI::IsMember({"cp437", "utf-8"}))
      ->type_name("ENCODING");
  app.add_option("--wrap", flags.wrap,
                 ".ans and .pcb: immediate or deferred (default: as the file shows it was made)")
      ->check(CLI::IsMember({"immediate", "deferred"}))
      ->type_name("RULE");
  app.add_option("--width", flags.width, ".ans, .bin, .adf, .pcb, .tnd and .avt: columns per line")
      ->check(CLI::Range(1, kMaxPictureWidth))
      ->type_name("N");
  app.add_flag("--approximate", flags.approximate,
               "text and .ans: draw characters the PC font lacks (eighth blocks, quadrants, "
               "heavy lines) as its nearest glyph");
}

}  // namespace cellshow::tool
