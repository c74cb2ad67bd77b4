// The recording front end: the player on the front-end core with a virtual
// clock, typed from a keys script. Its states are the scripted front end's;
// its GIF, decoded by PIL, is `cellshow render` of each moment with delays
// that add up to the run's time; a fade keeps its 64 steps; blinking and
// the cursor turn as on the PC, or not at all with blinking off; and the
// three ends come when they should.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "authoring/base/byte_sink.h"
#include "authoring/render/cell_rows.h"
#include "authoring/render/render.h"
#include "frontends/record/gif_recording.h"
#include "frontends/record/keys_script.h"
#include "frontends/record/record_frontend.h"
#include "frontends/record/record_progress.h"
#include "navigation/program.h"
#include "pixels/blink.h"
#include "pixels/screen_picture.h"
#include "platform/keys.h"
#include "platform/retrace_clock.h"
#include "platform/scripted_frontend.h"
#include "tests/fixtures/authoring/presentations.h"
#include "tests/support/player_harness.h"
#include "tests/support/png_image.h"
#include "tests/support/run_program.h"

#ifndef CELLSHOW_TOOL_PATH
#error "CELLSHOW_TOOL_PATH names the cellshow program under test"
#endif
#ifndef CELLSHOW_DEMO_DATA
#error "CELLSHOW_DEMO_DATA names the demo's data file"
#endif

namespace cellshow::record {
namespace {

using testing::Harness;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;

constexpr uint64_t kNsPerMs = 1'000'000;

// One picture as the sink got it. The state is a full copy, so a moment can still be drawn and
// compared after the player has gone on or ended; the frame number decides the phase of cursor and
// blinking characters.
struct Moment {
  PcState state;
  uint64_t time_ns = 0;
  uint64_t frame = 0;
};

// Keeps every picture it is given, and passes it on.
class Moments final : public PictureSink {
 public:
  // The next sink is borrowed, not owned, and must outlive this one. With none given, the pictures
  // are just kept.
  explicit Moments(PictureSink* next = nullptr) : next_(next) {}
  void Picture(const VirtualPc& pc, uint64_t time_ns, uint64_t frame) override {
    // Kept first, then passed on with the same time and frame, so that a GIF made behind this sink
    // can be checked picture by picture against the kept moments of the same run.
    moments.push_back({pc.State(), time_ns, frame});
    if (next_ != nullptr) next_->Picture(pc, time_ns, frame);
  }
  void End(uint64_t time_ns) override {
    end_ns = time_ns;
    // Counted rather than flagged, so that a test can tell one end from two.
    ++ends;
    if (next_ != nullptr) next_->End(time_ns);
  }
  std::vector<Moment> moments;
  uint64_t end_ns = 0;
  int ends = 0;

 private:
  PictureSink* next_;
};

struct Recorded {
  Outcome outcome;
  // Compared directly with a RecordEnd in the tests; an empty optional equals none of them, so a
  // run without a known end fails there.
  std::optional<RecordEnd> end;
};

// Plays `data` (as SHOW.DAT, through a program file naming it, in the
// current directory) on a recording front end.
Recorded Record(const std::vector<uint8_t>& data, const std::string& keys,
                const RecordSettings& settings, PictureSink& sink) {
  // The names are relative and the files stay behind, so a test makes its ScratchDir before
  // calling this. The command tests rely on it too: they run the tool on the SHOW.DAT written
  // here.
  WriteFile("SHOW.DAT", data);
  // The program file is eight bytes, the ELF magic and four zeros, followed by the trailer that
  // names SHOW.DAT. The player is pointed at it through program_path below.
  std::vector<uint8_t> program = {0x7F, 'E', 'L', 'F', 0, 0, 0, 0};
  const std::vector<uint8_t> trailer = testing::NameTrailer("SHOW.DAT");
  program.insert(program.end(), trailer.begin(), trailer.end());
  WriteFile("player", program);
  RecordFrontend frontend(ParseKeysScript(keys), settings, sink);
  Recorded recorded;
  recorded.outcome = PlayInFrontend(frontend, [](Player& player) { player.program_path = "player"; });
  // Asked after PlayInFrontend has returned, when the run is over and its end is settled.
  recorded.end = frontend.ended();
  return recorded;
}

// Drops a state equal to the one just before it, as a blink gives a new picture of an unchanged
// state. Only neighbours are merged: A A B A becomes A B A, so a screen that is come back to still
// counts.
std::vector<PcState> DistinctStates(const std::vector<Moment>& moments) {
  std::vector<PcState> states;
  for (const Moment& m : moments) {
    if (states.empty() || states.back() != m.state) states.push_back(m.state);
  }
  return states;
}

std::vector<uint8_t> SmallWithCursor() {
  std::vector<uint8_t> data = fixtures::SmallPresentation();
  // One configuration byte turns the cursor on; the blink test asserts that the last screen then
  // shows it. The change is made in this function's own copy of the fixture.
  data[fixtures::kConfig + 3] = 1;
  return data;
}

// The same four keys are played through both front ends. The recorder gives more pictures than
// there are states, so its side is reduced by DistinctStates, while the scripted frames are
// compared just as they were recorded.
TEST(RecordFrontend, ShowsTheStatesOfTheScriptedFrontEnd) {
  ScratchDir dir;
  // Enter leaves the intro; Down, Enter opens the gallery; Down.
  Harness h(testing::ReadFile(CELLSHOW_DEMO_DATA));
  h.frontend.Key(key::kEnter).Extended(scan::kDown).Key(key::kEnter).Extended(scan::kDown);
  // The script holds no key that ends the presentation, so the player runs out of keys while
  // waiting. The frames gathered up to the throw are the ones wanted.
  EXPECT_THROW(h.Play(), ScriptExhausted);
  std::vector<PcState> scripted;
  // Keeps the PcState part of each frame; whatever else a RecordedFrame carries takes no part in
  // the comparison.
  for (const RecordedFrame& f : h.frontend.frames()) scripted.push_back(f);

  Moments moments;
  const Recorded run = Record(ReadFile(CELLSHOW_DEMO_DATA), "Enter Down Enter Down", {}, moments);
  EXPECT_EQ(run.end, RecordEnd::kKeysDone);
  const std::vector<PcState> recorded = DistinctStates(moments.moments);
  // Must stop the test on a mismatch: the loop below indexes both lists by the length of one.
  ASSERT_EQ(recorded.size(), scripted.size());
  for (size_t i = 0; i < scripted.size(); ++i) {
    EXPECT_TRUE(recorded[i] == scripted[i]) << "state " << i << "\n"
                                            << Harness::ScreenText(recorded[i].text);
  }
  EXPECT_EQ(moments.ends, 1);
}

TEST(RecordFrontend, KeysComeAtTheScriptsTimesAndTheEndsComeWhenDue) {
  ScratchDir dir;
  RecordSettings settings;
  settings.hold_ns = 500 * kNsPerMs;
  // With blinking off a picture comes from a change of the screen, not from the cursor turning.
  // The checks below need this: they take the last moment as the effect of the last key and the
  // one before it as the menu at rest.
  settings.blink = false;
  {
    SCOPED_TRACE("a key 1.5 s after the player waits at the menu, then the hold");
    Moments moments;
    const Recorded run = Record(SmallWithCursor(), "idle Enter idle wait 1.5s Down", settings, moments);
    EXPECT_EQ(run.end, RecordEnd::kKeysDone);
    ASSERT_GE(moments.moments.size(), 2u);
    const Moment& moved = moments.moments.back();
    // The picture before the last is the menu as it stood while the 1.5 s passed, so the
    // difference between the two times is the pause itself.
    const uint64_t idle_ns = moments.moments[moments.moments.size() - 2].time_ns;
    EXPECT_GE(moved.time_ns, idle_ns + 1500 * kNsPerMs);
    // Down may show up to 20 ms after its time is due, but not before it.
    EXPECT_LT(moved.time_ns, idle_ns + 1520 * kNsPerMs);
    // Held from when the player waits again, a key test after the move.
    EXPECT_GE(moments.end_ns, moved.time_ns + settings.hold_ns);
    EXPECT_LE(moments.end_ns, moved.time_ns + settings.hold_ns + 5 * kNsPerMs);
  }
  {
    SCOPED_TRACE("a pause at the end is held before the hold");
    Moments moments;
    Record(SmallWithCursor(), "idle Enter idle Down wait 3s", settings, moments);
    // The 3 s pause and the 0.5 s hold add up: the end falls 3500 to 3505 ms after the last
    // picture. Had the closing wait been dropped, it would come after about 500 ms.
    EXPECT_GE(moments.end_ns, moments.moments.back().time_ns + 3500 * kNsPerMs);
    EXPECT_LE(moments.end_ns, moments.moments.back().time_ns + 3505 * kNsPerMs);
  }
  {
    SCOPED_TRACE("the longest time cuts a pause short");
    RecordSettings short_run = settings;
    // The 10 s pause in the script reaches past this limit of 3 s, so the last Down is still
    // waiting when the run is cut.
    short_run.max_time_ns = 3000 * kNsPerMs;
    Moments moments;
    const Recorded run = Record(SmallWithCursor(), "idle Enter idle Down wait 10s Down", short_run, moments);
    EXPECT_EQ(run.end, RecordEnd::kMaxTime);
    // Exactly the limit, with no hold added after it. Status 0 below: running into the limit is
    // not a failure of the presentation.
    EXPECT_EQ(moments.end_ns, short_run.max_time_ns);
    EXPECT_EQ(run.outcome.status, 0);
  }
  {
    SCOPED_TRACE("the presentation's own end");
    Moments moments;
    // Three times Esc leaves the presentation before the script is used up, so the reported end is
    // the presentation's own and not the keys'. The hold is still added after the last picture.
    const Recorded run = Record(SmallWithCursor(), "Esc Esc Esc", settings, moments);
    EXPECT_EQ(run.end, RecordEnd::kPresentation);
    EXPECT_GE(moments.end_ns, moments.moments.back().time_ns + settings.hold_ns);
    EXPECT_LE(moments.end_ns, moments.moments.back().time_ns + settings.hold_ns + 5 * kNsPerMs);
    EXPECT_EQ(moments.ends, 1);
  }
}

// The same run is recorded twice. The one without blinking supplies the resting screen, and the
// pictures of that screen in the other run are then checked turn by turn.
TEST(RecordFrontend, TheCursorBlinksAsOnThePcUnlessBlinkingIsOff) {
  ScratchDir dir;
  RecordSettings settings;
  settings.hold_ns = 1000 * kNsPerMs;
  Moments blinking;
  Record(SmallWithCursor(), "idle", settings, blinking);
  settings.blink = false;
  Moments still;
  Record(SmallWithCursor(), "idle", settings, still);
  ASSERT_FALSE(still.moments.empty());
  const PcState& last = still.moments.back().state;
  // A hidden cursor would make no blink pictures, and the checks below would have nothing to
  // measure.
  ASSERT_FALSE(last.CursorHidden());
  // Held still, the screen adds nothing.
  EXPECT_EQ(std::count_if(still.moments.begin(), still.moments.end(),
                          [&](const Moment& m) { return m.state == last; }),
            1);
  // Blinking, every 8 frames the cursor turns, each at its frame's start.
  std::vector<Moment> held;
  for (const Moment& m : blinking.moments) {
    // Picks out the pictures of the resting screen, which differ from each other in time and frame
    // but not in state.
    if (m.state == last) held.push_back(m);
  }
  // A turn every 8 frames gives some 500 pictures a minute, so the hold of one second has room for
  // about eight.
  ASSERT_GE(held.size(), 8u);
  for (size_t i = 1; i < held.size(); ++i) {
    EXPECT_EQ(held[i].frame % 8, 0u);
    // The next turn is at the next multiple of 8. A screen first shown at frame 13 turns at 13 + 8
    // - 5 = 16, and from 16 the next is 16 + 8 - 0 = 24.
    EXPECT_EQ(held[i].frame, held[i - 1].frame + 8 - held[i - 1].frame % 8);
    EXPECT_EQ(held[i].time_ns, FrameStartNs(held[i].frame));
    EXPECT_NE(pixels::CursorShownInFrame(static_cast<uint32_t>(held[i].frame)),
              pixels::CursorShownInFrame(static_cast<uint32_t>(held[i - 1].frame)));
  }
  EXPECT_LE(held.back().time_ns, blinking.end_ns);
  // One more turn, eight frames on, would fall after the end. Together with the line above this
  // shows that blinking went on to the end of the hold and not past it.
  EXPECT_GT(held.back().time_ns + FrameStartNs(8), blinking.end_ns);
}

// ----------------------------------------------------------------------------
// The GIF, as PIL decodes it.

struct DecodedGif {
  int width = 0;
  int height = 0;
  // One buffer a frame, three bytes of RGB a pixel, rows from the top without padding. The contact
  // sheet test reads its PNG through this type as well, as a single frame.
  std::vector<std::vector<uint8_t>> frames;
  std::vector<int> delays_ms;
};

// The script gets the picture's path and the directory to write to, and leaves frames.txt and
// frames.rgb beside the picture. A second call in the same directory replaces them, which is
// harmless as both are read in full before this returns.
DecodedGif DecodeWithPil(const std::filesystem::path& gif) {
  const testing::ProgramRun run = testing::RunCommand(
      {CELLSHOW_PIL_PYTHON, std::string(CELLSHOW_SOURCE_DIR) + "/tests/scripts/gif_frames.py", gif.string(),
       gif.parent_path().string()});
  EXPECT_EQ(run.status, 0) << testing::Describe(run);
  DecodedGif decoded;
  std::ifstream text(gif.parent_path() / "frames.txt");
  size_t count = 0;
  // The text file starts with width, height and the number of frames; after them comes one delay
  // for each frame, read in step with the pixels below.
  text >> decoded.width >> decoded.height >> count;
  const std::vector<uint8_t> rgb = ReadFile(gif.parent_path() / "frames.rgb");
  // At 720 x 400 a frame is 864000 bytes, and frame i starts at i times that.
  const size_t size = static_cast<size_t>(decoded.width) * decoded.height * 3;
  EXPECT_EQ(rgb.size(), size * count);
  // The second condition keeps a short pixel file from being read past its end. The frames that
  // are missing then show up as a wrong count in the caller, besides the failed size check above.
  for (size_t i = 0; i < count && (i + 1) * size <= rgb.size(); ++i) {
    decoded.frames.emplace_back(rgb.begin() + i * size, rgb.begin() + (i + 1) * size);
    int delay = 0;
    text >> delay;
    decoded.delays_ms.push_back(delay);
  }
  return decoded;
}

// What `cellshow render` draws of a moment's screen: the screen's cells,
// colours and cursor, the cursor and blinking characters in their phase.
std::vector<uint8_t> RenderOfMoment(const Moment& m, const RenderStyle& base) {
  RenderSubject subject;
  // The cells are copied into a vector that the MemoryRows takes, so the subject does not depend
  // on the moment afterwards.
  subject.rows = std::make_unique<MemoryRows>(std::vector<uint8_t>(m.state.text.begin(),
                                                                   m.state.text.end()));
  subject.dac = m.state.dac;
  subject.bright_background = m.state.bright_background;
  const auto frame = static_cast<uint32_t>(m.frame);
  // In the dark half of its blink the cursor is simply not set, and the render draws none.
  if (!m.state.CursorHidden() && pixels::CursorShownInFrame(frame)) {
    subject.cursor = ScreenCursor{m.state.cursor_column, m.state.cursor_row, m.state.cursor_shape};
  }
  RenderStyle style = base;
  // Blinking characters have a phase of their own, asked for apart from the cursor's, though both
  // come from the same frame number.
  style.blink_shown = pixels::BlinkingCharactersShownInFrame(frame);
  MemorySink png;
  RenderPng(subject, style, png);
  // Written and read back so that decoded pixels are compared, not PNG bytes. Each call overwrites
  // moment.png in the scratch directory.
  WriteFile("moment.png", png.bytes);
  return testing::ReadPng("moment.png").pixels;
}

// The pictures a GIF of the moments holds: a moment whose picture is the
// last one's adds none, and of moments at the same instant the last stays.
struct ExpectedFrame {
  std::vector<uint8_t> pixels;
  uint64_t time_ns = 0;
  // Index into the moments, used to name the one at fault when a comparison fails.
  size_t moment = 0;
};

std::vector<ExpectedFrame> ExpectedFrames(const std::vector<Moment>& moments,
                                          const RenderStyle& style) {
  std::vector<ExpectedFrame> frames;
  for (size_t i = 0; i < moments.size(); ++i) {
    std::vector<uint8_t> pixels = RenderOfMoment(moments[i], style);
    // Nothing to see has changed, so the last frame just stays on longer.
    if (!frames.empty() && frames.back().pixels == pixels) continue;
    // A frame shown for no time at all cannot stay: the later picture of the same instant takes
    // its place.
    if (!frames.empty() && frames.back().time_ns == moments[i].time_ns) frames.pop_back();
    // Asked again because the frame now last may be another one. With A at 0 ms, B at 10 and A at
    // 10, B is taken out and the new A equals the A from 0 ms; without this check the list would
    // hold A twice.
    if (!frames.empty() && frames.back().pixels == pixels) continue;
    frames.push_back({std::move(pixels), moments[i].time_ns, i});
  }
  return frames;
}

struct GifCase {
  const char* name;
  const char* keys;
  GifStyle style;
};

TEST(RecordGif, EachFrameIsTheRenderOfItsMomentAndTheDelaysAddUpToTheRun) {
  const GifCase cases[] = {
      {"demo: intro, menu, gallery", "idle wait 1s Enter idle wait 0.5s Down Enter idle Down", {}},
      {"small, cursor blinking, 8-pixel cells, scaled", "idle wait 0.3s Enter idle wait 0.3s Down wait 0.4s Down",
       {pixels::FontWidth::kEight, 2, false}},
      {"small, 4:3", "idle Enter idle Down wait 0.2s", {pixels::FontWidth::kNine, 1, true}},
  };
  for (const GifCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    RecordSettings settings;
    settings.hold_ns = 700 * kNsPerMs;
    MemorySink bytes;
    GifRecording gif(c.style, [&](std::span<const uint8_t> b) { bytes.Write(b); });
    // One run feeds both: the moments are kept for the expected pictures while the GIF is encoded
    // from the same calls.
    Moments moments(&gif);
    // The start of the case's name chooses the data: a name beginning with "demo" plays the demo
    // file, any other the small presentation with its cursor on.
    const bool demo = std::string(c.name).starts_with("demo");
    Record(demo ? ReadFile(CELLSHOW_DEMO_DATA) : SmallWithCursor(), c.keys, settings, moments);
    WriteFile(dir / "run.gif", bytes.bytes);
    const DecodedGif decoded = DecodeWithPil(dir / "run.gif");

    // The render must have the GIF's font width, scale and aspect, or the sizes differ and no
    // frame could be equal.
    RenderStyle style;
    style.font_width = c.style.font_width;
    style.scale = c.style.scale;
    style.aspect = c.style.aspect;
    const std::vector<ExpectedFrame> expected = ExpectedFrames(moments.moments, style);
    // Stops the case here on a mismatch, since the loop below reads both lists by one length.
    ASSERT_EQ(decoded.frames.size(), expected.size());
    EXPECT_EQ(gif.frames(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      ASSERT_TRUE(decoded.frames[i] == expected[i].pixels)
          << "frame " << i << " at " << expected[i].time_ns << " ns, moment "
          << expected[i].moment;
    }
    // Each delay at least 2/100 s; together the run's time, within a
    // hundredth a frame.
    int total_ms = 0;
    for (const int delay : decoded.delays_ms) {
      EXPECT_GE(delay, 20);
      total_ms += delay;
    }
    const double run_ms = static_cast<double>(moments.end_ns) / 1e6;
    EXPECT_NEAR(total_ms, run_ms, 10.0 * static_cast<double>(decoded.frames.size()));
    // Frames are never early: what short frames borrow is taken back after.
    EXPECT_GE(total_ms, run_ms - 5.0);
    // The recording counts in hundredths of a second, the decoder in milliseconds: 123 hundredths
    // are 1230 ms.
    EXPECT_EQ(static_cast<uint64_t>(total_ms), gif.duration_cs() * 10);
  }
}

TEST(RecordGif, AFadeKeepsItsSixtyFourSteps) {
  ScratchDir dir;
  RecordSettings settings;
  MemorySink bytes;
  GifRecording gif({}, [&](std::span<const uint8_t> b) { bytes.Write(b); });
  Moments moments(&gif);
  // The intro fades out on Enter.
  Record(ReadFile(CELLSHOW_DEMO_DATA), "idle Enter", settings, moments);
  WriteFile(dir / "fade.gif", bytes.bytes);
  const DecodedGif decoded = DecodeWithPil(dir / "fade.gif");
  // The longest run of frames each darker than the one before: the fade.
  auto brightness = [](const std::vector<uint8_t>& frame) {
    // The sum of the colour bytes stands for brightness. For a 720 x 400 frame it is at most
    // 864000 x 255, about 220 million, far inside 64 bits.
    uint64_t sum = 0;
    for (const uint8_t b : frame) sum += b;
    return sum;
  };
  size_t longest = 0;
  size_t run = 0;
  size_t start = 0;
  size_t longest_start = 0;
  for (size_t i = 1; i < decoded.frames.size(); ++i) {
    // Strictly darker: an equal or brighter frame breaks the run. The start is the first darker
    // frame, so the full picture the fade sets out from is the frame before it.
    if (brightness(decoded.frames[i]) < brightness(decoded.frames[i - 1])) {
      if (run == 0) start = i;
      ++run;
      if (run > longest) {
        longest = run;
        longest_start = start;
      }
    } else {
      run = 0;
    }
  }
  // Levels 63 to 0: the first is the picture as it was, each after it a
  // frame darker than the last.
  EXPECT_EQ(longest, 63u);
  // The loop above begins at frame 1, so a start of 0 means no frame was darker than the one
  // before it. The index of the black frame below would then wrap round.
  ASSERT_GT(longest_start, 0u);
  // The recording holds the intro in every one of the 64 levels.
  ASSERT_FALSE(moments.moments.empty());
  // The first picture is taken as the intro at full level; its text and palette are what the other
  // moments are measured against.
  const PcState& intro = moments.moments.front().state;
  std::set<int> levels;
  for (const Moment& m : moments.moments) {
    // The fade changes the palette and leaves the text alone, so other screens are passed over.
    if (m.state.text != intro.text) continue;
    for (int level = 0; level < 64; ++level) {
      bool same = true;
      for (size_t i = 0; i < intro.dac.size(); ++i) {
        // The division drops the remainder: an entry of 42 at level 31 is 42 x 31 / 63 = 20. Level
        // 63 gives the entry back unchanged and level 0 gives 0. The whole palette has to fit for
        // the level to count.
        same = same && m.state.dac[i] == intro.dac[i] * level / 63;
      }
      // The intro stays up over many pictures at full level, hence a set: a level seen repeatedly
      // counts once.
      if (same) levels.insert(level);
    }
  }
  EXPECT_EQ(levels.size(), 64u);
  // At 50 frames a second: each step 2/100 s.
  for (size_t i = longest_start; i < longest_start + longest && i < decoded.delays_ms.size(); ++i) {
    EXPECT_EQ(decoded.delays_ms[i], 20) << "step " << i - longest_start;
  }
  // The last step is black.
  const std::vector<uint8_t>& black = decoded.frames[longest_start + longest - 1];
  EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](uint8_t b) { return b == 0; }));
}

// ----------------------------------------------------------------------------
// The command writes what the front end records.

TEST(RecordCommand, WritesTheRecordingOfTheFrontEnd) {
  ScratchDir dir;
  const std::string keys = "idle wait 1s Enter idle Down";
  RecordSettings settings;
  MemorySink bytes;
  GifRecording gif({}, [&](std::span<const uint8_t> b) { bytes.Write(b); });
  // Has to come before the command, which reads the SHOW.DAT this leaves behind. Both sides use
  // default settings and style, so the test also holds the tool's defaults to those of
  // RecordSettings and GifRecording.
  Record(ReadFile(CELLSHOW_DEMO_DATA), keys, settings, gif);
  const testing::ProgramRun run = testing::RunProgram(
      CELLSHOW_TOOL_PATH, {"record", "SHOW.DAT", "--keys", keys, "-o", "out.gif"});
  ASSERT_EQ(run.status, 0) << testing::Describe(run);
  // Equal byte for byte, not merely the same pictures.
  EXPECT_TRUE(ReadFile("out.gif") == bytes.bytes);
  // The figures: frames, duration, bytes.
  const std::string figures = std::to_string(gif.frames()) + " frames (720 x 400), ";
  EXPECT_NE(run.out.find(figures), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(std::to_string(bytes.bytes.size()) + " bytes"), std::string::npos)
      << run.out;
}

TEST(RecordCommand, RefusesABadKeysScriptWithItsLineAndColumn) {
  ScratchDir dir;
  WriteFile("SHOW.DAT", fixtures::SmallPresentation());
  WriteFile("keys.txt", {'E', 'n', 't', 'e', 'r', '\n', ' ', ' ', 'w', 'a', 'i', 't', ' ', 'x'});
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Lines and columns count from 1, and a column is where the offending word starts: in "Enter
  // Entr" the second word is at 7. For the open bracket it is the bracket's own place, not the end
  // of the text.
  const Case cases[] = {
      {{"--keys", "Enter Entr"}, "--keys: line 1, column 7: unknown key 'Entr'"},
      {{"--keys-file", "keys.txt"}, "keys.txt: line 2, column 8: wait takes a length"},
      {{"--keys", "(Down"}, "--keys: line 1, column 1: '(' with no ')' after it"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"record", "SHOW.DAT", "-o", "out.gif"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::ProgramRun run = testing::RunProgram(CELLSHOW_TOOL_PATH, args);
    EXPECT_EQ(run.status, 1) << testing::Describe(run);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refused script leaves nothing under the output's name.
    EXPECT_FALSE(std::filesystem::exists("out.gif"));
  }
}

// ----------------------------------------------------------------------------
// The contact sheet: each picture is the render of the moment shown then.

// The moment shown at `time_ns`: the last picture given at or before it.
const Moment& ShownAt(const std::vector<Moment>& moments, uint64_t time_ns) {
  // The first moment answers for times before it, so the list must not be empty; the sheet test
  // asserts that beforehand.
  const Moment* shown = &moments.front();
  for (const Moment& m : moments) {
    // Going on to the end of the list lets the last of several moments at one instant win, the
    // same choice ExpectedFrames makes. With moments at 0, 400, 400 and 900 ms, a time of 500
    // gives the second at 400.
    if (m.time_ns <= time_ns) shown = &m;
  }
  return *shown;
}

// The frames text is what the command gets, and times_ms repeats it in numbers in the same order;
// the two must be changed together. The columns are those the sheet really has: one picture with
// --columns 3 still makes a sheet one column wide.
struct SheetCase {
  const char* name;
  const char* frames;
  std::vector<uint64_t> times_ms;  // of the moments; UINT64_MAX the end
  int columns;                     // as the sheet lays them out
  std::vector<std::string> args;
  RenderStyle style;
};

TEST(RecordSheet, EachPictureIsTheRenderOfItsMoment) {
  constexpr uint64_t kEnd = UINT64_MAX;
  const std::string keys = "idle wait 1s Enter idle wait 0.5s Down wait 0.3s Down";
  const SheetCase cases[] = {
      {"four across, in the order given, the end", "0s, 1.2s,0.5s,1750ms,2.25s,end",
       {0, 1200, 500, 1750, 2250, kEnd}, 4, {}, {}},
      {"two across, 8-pixel cells, scaled", "1.5s,3s,end", {1500, 3000, kEnd}, 2,
       {"--columns", "2", "--font-width", "8", "--scale", "2"},
       {pixels::FontWidth::kEight, true, false, 2, false}},
      {"one, 4:3", "2.1s", {2100}, 1, {"--aspect", "--columns", "3"},
       {pixels::FontWidth::kNine, true, false, 1, true}},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Moments moments;
    // Gives the moments to compare with, and leaves SHOW.DAT for the command. Command and front
    // end play the same keys, so a time means the same moment in both.
    Record(SmallWithCursor(), keys, {}, moments);
    ASSERT_FALSE(moments.moments.empty());
    std::vector<std::string> args = {"record", "SHOW.DAT", "--keys", keys, "-o", "sheet.png",
                                     "--frames", c.frames};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::ProgramRun run = testing::RunProgram(CELLSHOW_TOOL_PATH, args);
    ASSERT_EQ(run.status, 0) << testing::Describe(run);
    const DecodedGif sheet = DecodeWithPil(dir / "sheet.png");
    ASSERT_EQ(sheet.frames.size(), 1u);

    const PixelSize tile = PngSize(kScreenRows, c.style);
    // The gap grows with the scale: 8 pixels at scale 1, 16 at scale 2.
    const int gap = 8 * c.style.scale;
    // Rounded up: six pictures in four columns take (6 + 3) / 4 = 2 rows.
    const int rows = (static_cast<int>(c.times_ms.size()) + c.columns - 1) / c.columns;
    // Gaps lie between pictures and not round the outside. Four tiles of 720 pixels and three gaps
    // of 8 are 2904 across.
    ASSERT_EQ(sheet.width, c.columns * tile.width + (c.columns - 1) * gap);
    ASSERT_EQ(sheet.height, rows * tile.height + (rows - 1) * gap);
    EXPECT_NE(run.out.find(std::to_string(c.times_ms.size()) + (c.times_ms.size() == 1 ? " picture (" : " pictures (") +
                           std::to_string(sheet.width) + " x " + std::to_string(sheet.height) + ")"),
              std::string::npos)
        << run.out;
    const std::vector<uint8_t>& pixels = sheet.frames[0];
    const size_t sheet_row = static_cast<size_t>(sheet.width) * 3;
    const size_t tile_row = static_cast<size_t>(tile.width) * 3;
    // One flag for each pixel that belongs to a picture. What stays unset is checked for the grey
    // afterwards, so a stray pixel anywhere on the sheet is found.
    std::vector<bool> covered(pixels.size() / 3, false);
    for (size_t i = 0; i < c.times_ms.size(); ++i) {
      // The end is replaced before the multiplication, which would overflow for UINT64_MAX.
      const uint64_t at_ns = c.times_ms[i] == kEnd ? moments.end_ns : c.times_ms[i] * kNsPerMs;
      const std::vector<uint8_t> expected = RenderOfMoment(ShownAt(moments.moments, at_ns), c.style);
      ASSERT_EQ(expected.size(), tile_row * tile.height);
      // Pictures fill the sheet row by row: with four columns, picture 5 is in the second column
      // of the second row.
      const size_t left = (i % c.columns) * (tile.width + gap);
      const size_t top = (i / c.columns) * (tile.height + gap);
      std::vector<uint8_t> shown;
      for (int y = 0; y < tile.height; ++y) {
        // Copies the tile out of the sheet a row at a time, from byte (top + y) x sheet_row + left
        // x 3, to get a buffer laid out like the expected picture.
        const auto from = pixels.begin() + static_cast<ptrdiff_t>((top + y) * sheet_row + left * 3);
        shown.insert(shown.end(), from, from + static_cast<ptrdiff_t>(tile_row));
        for (int x = 0; x < tile.width; ++x) covered[(top + y) * sheet.width + left + x] = true;
      }
      EXPECT_TRUE(shown == expected) << "picture " << i << " at " << at_ns << " ns";
    }
    // The rest is the grey gap.
    for (size_t p = 0; p < covered.size(); ++p) {
      // Besides the gaps these are the empty places of a last row that is not full, such as two of
      // the eight for six pictures in four columns.
      if (covered[p]) continue;
      ASSERT_TRUE(pixels[p * 3] == 0x55 && pixels[p * 3 + 1] == 0x55 && pixels[p * 3 + 2] == 0x55)
          << "pixel " << p % sheet.width << ", " << p / sheet.width;
    }
  }
}

TEST(RecordSheet, RefusesBadMomentsAndOutputsNamingThem) {
  ScratchDir dir;
  WriteFile("SHOW.DAT", fixtures::SmallPresentation());
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // A moment needs its unit, an empty entry between commas is refused, and a time past the end is
  // refused even when the entries before it are good. The last three but one pair options with the
  // wrong kind of output; nine columns are too many.
  const Case cases[] = {
      {{"-o", "s.png", "--frames", "0s,2x"}, "--frames: '2x' is not a moment of the run"},
      {{"-o", "s.png", "--frames", "1s,,2s"}, "--frames: '' is not a moment of the run"},
      {{"-o", "s.png", "--frames", "-1s"}, "--frames: '-1s' is not a moment of the run"},
      {{"-o", "s.png", "--frames", "1.5"}, "--frames: '1.5' is not a moment of the run"},
      {{"-o", "s.png", "--frames", "end,0s,99s"}, "--frames: '99s' is after the run's end, at "},
      {{"-o", "s.png"}, "a PNG is a contact sheet of moments of the run: give them with --frames"},
      {{"-o", "s.gif", "--frames", "1s"}, "--frames makes a contact sheet, a PNG: name the output .png"},
      {{"-o", "s.cast", "--columns", "2"}, "--columns is for a contact sheet"},
      {{"-o", "s.png", "--frames", "1s", "--columns", "9"}, "--columns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // No output is given here, as each case names its own. The run is a short one, a single Esc,
    // so 99 s lies beyond its end.
    std::vector<std::string> args = {"record", "SHOW.DAT", "--keys", "Esc"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::ProgramRun run = testing::RunProgram(CELLSHOW_TOOL_PATH, args);
    EXPECT_NE(run.status, 0) << testing::Describe(run);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    for (const char* name : {"s.png", "s.gif", "s.cast"}) EXPECT_FALSE(std::filesystem::exists(name));
  }
}

// ----------------------------------------------------------------------------
// Progress while a recording takes long, and the figures at the end.

std::vector<uint8_t> ReadStream(std::FILE* stream) {
  std::fflush(stream);
  // Back to the start, since writing left the position at the end of the text.
  std::rewind(stream);
  std::vector<uint8_t> bytes;
  // An int, so that EOF stays distinct from a byte of 0xFF.
  for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
    bytes.push_back(static_cast<uint8_t>(c));
  }
  return bytes;
}

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  // A separator at the very end adds no empty part: "a\nb\n" gives a and b, though an empty part
  // in the middle is kept. The line counts below depend on this.
  for (std::string part; std::getline(stream, part, at);) parts.push_back(part);
  return parts;
}

struct ProgressCase {
  const char* name;
  bool terminal;
  uint64_t host_step_ms;      // the host's clock moves on this much at each look
  uint64_t first_line;        // pictures at the first line; 0: no line at all
  uint64_t pictures_a_line;   // and between lines
};

// The host's clock is a counter, so the lines come at known pictures. At 300 ms a look, the fourth
// look, 1.2 s, is the first past one second, and after that every second look, 0.6 s, is past the
// half second: first line at picture 64, then one every 32.
TEST(RecordProgress, TellsPicturesAndTheRunsTimeAtItsPace) {
  // The host's clock is looked at once in 16 pictures. A log gets a line
  // every 5 s of it, a terminal every half second, rewritten; nothing in
  // the first second.
  const ProgressCase cases[] = {
      {"a log, the host's clock a second a look", false, 1000, 5 * 16, 5 * 16},
      {"a terminal, a second a look", true, 1000, 16, 16},
      {"a terminal, 300 ms a look", true, 300, 4 * 16, 2 * 16},
      {"a quick recording", true, 10, 0, 0},
      {"a quick recording, to a log", false, 100, 0, 0},
  };
  for (const ProgressCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    RecordSettings settings;
    // No hold, so the pictures come from the scripted minute.
    settings.hold_ns = 0;
    Moments moments;
    // The first look reads 0 and each later one a step more, whatever time the test itself takes.
    uint64_t looks = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    ASSERT_NE(out, nullptr);
    RecordProgress progress(moments, out.get(), c.terminal,
                            [&] { return looks++ * c.host_step_ms * kNsPerMs; });
    // The cursor blinks for a minute: some 500 pictures.
    Record(SmallWithCursor(), "idle wait 60s", settings, progress);
    ASSERT_GT(moments.moments.size(), 400u);
    const std::vector<uint8_t> bytes = ReadStream(out.get());
    std::string text(bytes.begin(), bytes.end());
    // Some 500 pictures are about 31 looks. At 10 ms a look that is 0.3 s, under the first second,
    // and at 100 ms it is 3.1 s, under a log's 5 s, so neither case may print.
    if (c.first_line == 0) {
      EXPECT_EQ(text, "");
      continue;
    }
    if (c.terminal) {
      // Each line rewritten over the one before, the last wiped at the end.
      EXPECT_EQ(text.find('\n'), std::string::npos);
      ASSERT_TRUE(text.starts_with("\r"));
      ASSERT_TRUE(text.ends_with("\r\033[K"));
      // Takes off the first return and the four characters that wipe the line at the end, five in
      // all, leaving lines parted by single returns.
      text = text.substr(1, text.size() - 5);
    } else {
      ASSERT_TRUE(text.ends_with("\n"));
    }
    const std::vector<std::string> lines = Split(text, c.terminal ? '\r' : '\n');
    // One line at the first due picture and one for each full step after it: 500 pictures in a log
    // give (500 - 80) / 80 + 1 = 6 lines, at 80, 160 and on to 480.
    EXPECT_EQ(lines.size(), (moments.moments.size() - c.first_line) / c.pictures_a_line + 1);
    const std::regex shape(R"(recording: (\d+) pictures, (\d+):([0-5]\d)\.(\d) of the run)");
    for (size_t i = 0; i < lines.size(); ++i) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(lines[i], match, shape)) << "'" << lines[i] << "'";
      const uint64_t pictures = std::stoull(match[1]);
      EXPECT_EQ(pictures, c.first_line + i * c.pictures_a_line);
      // The time is that of the picture the line was told at.
      const uint64_t tenths = std::stoull(match[2]) * 600 + std::stoull(match[3]) * 10 +
                              std::stoull(match[4]);
      // Minutes, seconds and tenths put together as tenths: 1:05.3 is 600 + 50 + 3 = 653, or 65.3
      // s.
      const double told_s = static_cast<double>(tenths) / 10.0;
      // The count includes the picture the line was told at, so that picture's index is one less.
      // The tolerance of 0.05 s is the rounding to a tenth.
      const double picture_s = static_cast<double>(moments.moments[pictures - 1].time_ns) / 1e9;
      EXPECT_NEAR(told_s, picture_s, 0.05) << lines[i];
    }
  }
}

TEST(RecordProgress, RunTimesAreMinutesSecondsAndTenths) {
  // Rounded to the nearest tenth, with a half going up, and rounded before the split into minutes:
  // 59.96 s becomes 1:00.0 and not 0:60.0.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0:00.0"},
      {49'999'999, "0:00.0"},
      {50'000'000, "0:00.1"},
      {59'960'000'000, "1:00.0"},
      {65'300'000'000, "1:05.3"},
      {600'000'000'000, "10:00.0"},
  };
  for (const auto& [time_ns, text] : cases) EXPECT_EQ(RunTimeText(time_ns), text) << time_ns;
}

struct FiguresCase {
  // The ending of the name selects the kind of file, and with it the word the figures use: frames,
  // events or pictures.
  const char* output;
  std::vector<std::string> args;
};

TEST(RecordCommand, TheFiguresAtTheEndAreTheFiles) {
  // Over a minute of the run, through the demo's menu and gallery.
  const std::string keys = "idle Enter idle (Down wait 4s)*5 Enter idle (Down wait 6s)*6";
  const FiguresCase cases[] = {
      {"walk.gif", {}},
      {"walk.cast", {}},
      {"walk.png", {"--frames", "10s,30s,end"}},
  };
  for (const FiguresCase& c : cases) {
    SCOPED_TRACE(c.output);
    ScratchDir dir;
    Moments moments;
    Record(ReadFile(CELLSHOW_DEMO_DATA), keys, {}, moments);
    // Makes sure the run is long enough to have minutes, while the figures still give its length
    // in plain seconds.
    ASSERT_GT(moments.end_ns, 60'000 * kNsPerMs);
    std::vector<std::string> args = {"record", "SHOW.DAT", "--keys", keys, "-o", c.output};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const testing::ProgramRun run = testing::RunProgram(CELLSHOW_TOOL_PATH, args);
    ASSERT_EQ(run.status, 0) << testing::Describe(run);
    const std::regex shape(std::string(c.output) +
                           R"(: (\d+) (frames|events|pictures) \((\d+) x (\d+)\), (\d+\.\d\d) s, )"
                           R"((\d+) bytes; the keys ran out \(exit status 0\), (\d+) keys typed\n)");
    std::smatch match;
    // The whole of standard output must fit, so any other text printed there fails the test as
    // well.
    ASSERT_TRUE(std::regex_match(run.out, match, shape)) << run.out;
    const uint64_t count = std::stoull(match[1]);
    const int width = std::stoi(match[3]);
    const int height = std::stoi(match[4]);
    const double seconds = std::stod(match[5]);
    EXPECT_EQ(std::stoull(match[6]), std::filesystem::file_size(c.output));
    // Enter, five times Down, Enter and six times Down are 13 keys; the idles and waits are not
    // counted.
    EXPECT_EQ(std::stoull(match[7]), 1u + 5u + 1u + 6u);
    // The time is printed with two decimals, so it may be off by half a hundredth.
    EXPECT_NEAR(seconds, static_cast<double>(moments.end_ns) / 1e9, 0.005);
    const std::string kind = match[2];
    if (kind == "events") {
      // A line of the cast's header, then a line an event; the last at the end.
      const std::vector<uint8_t> cast = ReadFile(c.output);
      const std::vector<std::string> lines = Split(std::string(cast.begin(), cast.end()), '\n');
      // Split gives no part for the newline that ends the file, so the lines are the header and
      // the events.
      EXPECT_EQ(lines.size(), count + 1);
      // A cast is measured in character cells, a GIF or PNG in pixels.
      EXPECT_EQ(width, 80);
      EXPECT_EQ(height, 25);
      // An event's line starts with a bracket and then its time. The bracket is skipped, and stod
      // stops at the first character that is not part of the number.
      EXPECT_NEAR(std::stod(lines.back().substr(1)), seconds, 0.005) << lines.back();
      continue;
    }
    const DecodedGif decoded = DecodeWithPil(dir / c.output);
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    if (kind == "pictures") {
      // The count is of the moments asked for, 10 s, 30 s and the end, although the file holds
      // them as a single image.
      EXPECT_EQ(count, 3u);
      EXPECT_EQ(decoded.frames.size(), 1u);
      continue;
    }
    EXPECT_EQ(decoded.frames.size(), count);
    int total_ms = 0;
    for (const int delay : decoded.delays_ms) total_ms += delay;
    // Delays are whole hundredths of a second, so the tolerance is 10 ms for each frame.
    EXPECT_NEAR(total_ms, seconds * 1000.0, 10.0 * static_cast<double>(count));
  }
}

}  // namespace
}  // namespace cellshow::record
