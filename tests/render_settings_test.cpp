// Each setting alone, given to tarnel-render as its option, against the engine's renderer given the same
// setting directly (the sound as the mixer's own record, the rate, format, passes and subsong as the
// renderer takes them): the option, the library's table and the library's mapping to the mixer are all
// between the two, so that a fault in any of them (an option mapped to another flag, say) fails here.

#include <gtest/gtest.h>

#include <tarnel/tarnel.h>

#include <cmath>
#include <optional>
#include <set>

#include "io/memory_input.h"
#include "io/quovel_exception.h"
#include "player/song_renderer.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/render_process.h"

namespace {

constexpr int kWaveFrames = 96;
constexpr double kPi = 3.14159265358979323846;

// A looped 16-bit wave whose low bits matter, different on its two sides when stereo: a sine on the left
// and a slower triangle on the right.
ItSample SixteenBitWave(bool stereo) {
    ItSample sample;
    sample.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_16BIT | SAMPLE_HEADER_LOOP | (stereo ? SAMPLE_HEADER_STEREO : 0);
    sample.length = kWaveFrames;
    sample.loopEnd = kWaveFrames;
    for (int side = 0; side < (stereo ? 2 : 1); ++side)
        for (int i = 0; i < kWaveFrames; ++i) {
            const double phase = double(i) / kWaveFrames;
            const double value = side == 0 ? std::sin(2 * kPi * phase) : 1 - 4 * std::abs(phase - 0.5);
            const int16_t stored = int16_t(std::lround(value * 12000) + i % 7);
            sample.data.push_back(uint8_t(stored));
            sample.data.push_back(uint8_t(uint16_t(stored) >> 8));
        }
    return sample;
}

// Two subsongs, each a pattern: notes between the sample's frames on two channels panned apart, a volume
// that changes and a note cut, so that every setting of the sound is heard.
std::vector<uint8_t> SettingsSong(bool stereoSample) {
    ItSong song;
    song.samples = {SixteenBitWave(stereoSample)};
    song.channelPan[0] = 8;
    song.channelPan[1] = 56;
    ItPattern first;
    first.rowCount = 32;
    first.cells = {{0, 0, kNoteC5 + 3, 1, 48}, {4, 1, kNoteC5 + 10, 1, 40}, {8, 0, -1, -1, 20}, {16, 0, 254}};
    ItPattern second;
    second.rowCount = 32;
    second.cells = {{0, 0, kNoteC5 - 5, 1, 64}};
    song.patterns = {first, second};
    song.orders = {0, 255, 1, 255};
    return BuildItFile(song);
}

// What the engine's renderer is given.
struct Reference {
    bool fullFormat = false;
    int64_t passes = 1;
    int32_t rate = kOutputMixRate;
    uint16_t format = kOutputFormat;
    int32_t subsong = 0;
    Sound sound;
    Playback playback = Playback::Player;
};

// The renderer's 16-bit samples, or nothing when the song is refused.
std::optional<std::vector<int16_t>> EngineRender(const std::vector<uint8_t>& bytes, const Reference& reference) {
    QINPUT_MEM input(bytes.data(), uint32_t(bytes.size()));
    LoadOptions options;
    options.fullFormat = reference.fullFormat;
    try {
        SongRenderer renderer(input, options, reference.passes, reference.rate, reference.format, reference.subsong,
                              reference.sound, reference.playback);
        const size_t channels = (reference.format & OUTPUT_STEREO) ? 2 : 1;
        std::vector<int16_t> samples(size_t(renderer.Duration()) * channels);
        samples.resize(renderer.Render(samples.data(), uint32_t(samples.size() / channels)) * channels);
        return samples;
    } catch (const QuovelException&) {
        return std::nullopt;
    }
}

struct SettingAlone {
    const char* name;
    const char* setting;  // the library's setting the row covers; "" for none
    std::vector<std::string> arguments;
    bool stereoSample;
    void (*reference)(Reference&);
};

void PrintTo(const SettingAlone& row, std::ostream* out) { *out << row.name; }

const SettingAlone kRows[] = {
    {"rate", "sample_rate", {"--rate", "22050"}, false, [](Reference& r) { r.rate = 22050; }},
    {"loops", "repeats", {"--loops", "2"}, false, [](Reference& r) { r.passes = 2; }},
    {"fullFormat", "full_format", {"--full-format"}, true, [](Reference& r) { r.fullFormat = true; }},
    {"mono", "channels", {"--mono"}, false, [](Reference& r) { r.format = OUTPUT_16BIT; }},
    {"subsong", "subsong", {"--subsong", "1"}, false, [](Reference& r) { r.subsong = 1; }},
    {"linear", "interpolation", {"--interpolation", "linear"}, false,
     [](Reference& r) { r.sound.interpolation = Interpolation::Linear; }},
    {"cubic", "interpolation", {"--interpolation", "cubic"}, false,
     [](Reference& r) { r.sound.interpolation = Interpolation::Cubic; }},
    {"sinc", "interpolation", {"--interpolation", "sinc"}, false,
     [](Reference& r) { r.sound.interpolation = Interpolation::Sinc; }},
    {"ramp", "ramping", {"--ramp", "32"}, false, [](Reference& r) { r.sound.rampFrames = 32; }},
    {"separation", "stereo_separation", {"--separation", "50"}, false,
     [](Reference& r) { r.sound.stereoSeparation = 50; }},
    {"sixteenBitSamples", "sixteen_bit_samples", {"--sample-bits", "16"}, false,
     [](Reference& r) { r.sound.sixteenBitSamples = true; }},
    {"stereoSamples", "stereo_samples", {"--full-format", "--stereo-samples"}, true,
     [](Reference& r) {
         r.fullFormat = true;
         r.sound.stereoSamples = true;
     }},
    {"trackerPlayback", "playback", {"--playback", "tracker"}, true,
     [](Reference& r) { r.playback = Playback::Tracker; }},
    {"bestSound", "", {"--full-format", "--sound", "best"}, true,
     [](Reference& r) {
         r.fullFormat = true;
         r.sound = Sound::Best();
     }},
};

class RenderSettingTest : public testing::TestWithParam<SettingAlone> {};

TEST_P(RenderSettingTest, IsTheEnginesRenderGivenTheSettingDirectly) {
    const SettingAlone& row = GetParam();
    const std::vector<uint8_t> song = SettingsSong(row.stereoSample);
    Reference reference;
    row.reference(reference);
    const std::optional<std::vector<int16_t>> expected = EngineRender(song, reference);
    ASSERT_TRUE(expected.has_value());
    EXPECT_NE(expected, EngineRender(song, Reference{})) << "the setting must be heard";

    ScratchFolder folder;
    WriteFileBytes(folder.Path() / "song.it", song);
    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.end(), {"-o", "out.wav", "song.it"});
    const RenderRun run = RunRenderProgram(arguments, folder.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const WavContents wav = ParseWavChunks(ReadWholeFile(folder.Path() / "out.wav"));
    EXPECT_EQ(wav.frameRate, uint32_t(reference.rate));
    EXPECT_TRUE(wav.samples == *expected) << wav.samples.size() << " samples against " << expected->size();
}

INSTANTIATE_TEST_SUITE_P(EachAlone, RenderSettingTest, testing::ValuesIn(kRows), CaseName());

// A setting the library gains needs its row above.
TEST(RenderSettingTest, EverySettingOfTheLibraryHasARow) {
    std::set<std::string> covered;
    for (const SettingAlone& row : kRows) covered.insert(row.setting);
    for (int index = 0; index < tarnel_setting_count(); ++index) {
        struct tarnel_setting_info info{};
        info.struct_size = sizeof info;
        ASSERT_EQ(tarnel_setting_info(index, &info), TARNEL_OK);
        EXPECT_EQ(covered.count(info.name), 1u) << info.name;
    }
}

}  // namespace
