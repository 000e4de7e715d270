// The frames that reach the device through ALSA (its file PCM here) are bit for bit those that
// tarnel-render writes for the same module, in the default sound, in the one TARNEL_SOUND names and by
// the rules TARNEL_PLAYBACK names. The
// device's stream begins with the eight silent buffers of the start and the silent ticks before the
// module's Start; the song follows from a tick boundary.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/player_process.h"
#include "support/played_song.h"
#include "support/render_process.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t kBytesPerFrame = 4;
constexpr uintmax_t kDeviceBytesWanted = 44100 * kBytesPerFrame * 4;  // four seconds

// Frames of 16-bit stereo from the raw bytes, two little-endian values each.
std::vector<int16_t> Samples(const std::string& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto low = static_cast<uint8_t>(bytes[2 * i]);
        const auto high = static_cast<uint8_t>(bytes[2 * i + 1]);
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    }
    return samples;
}

// Index of the first frame with a non-zero sample, or the frame count.
size_t FirstSoundingFrame(const std::vector<int16_t>& samples) {
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) ++i;
    return i / 2;
}

struct SoundChoice {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;  // beside the device's
    std::vector<std::string> renderOptions;
};

void PrintTo(const SoundChoice& choice, std::ostream* out) { *out << choice.name; }

class PlayLoopDeviceFramesTest : public testing::TestWithParam<SoundChoice> {};

TEST_P(PlayLoopDeviceFramesTest, TheDeviceGetsWhatTheRendererWrites) {
    ScratchFolder folder;
    const std::filesystem::path song = folder.Path() / "song.it";
    const std::filesystem::path deviceFile = folder.Path() / "device.raw";
    WriteFileBytes(song, PlayedSongBytes());

    std::vector<std::pair<std::string, std::string>> environment = {
        {"TARNEL_AUDIO_DEVICE", "file:FILE=" + deviceFile.string() + ",FORMAT=raw"}};
    environment.insert(environment.end(), GetParam().environment.begin(), GetParam().environment.end());
    PlayerProcess player({song.string()}, environment);
    ASSERT_TRUE(player.WaitForOutput("hit any key to stop", 10s));
    for (int wait = 0; wait < 1000; ++wait) {
        std::error_code unknown;
        if (std::filesystem::file_size(deviceFile, unknown) >= kDeviceBytesWanted) break;
        std::this_thread::sleep_for(10ms);
    }
    player.Type("q");
    ASSERT_EQ(player.Finish(10s).exitCode, 0);

    std::vector<std::string> arguments = {song.string(), "-o", "render.wav", "--seconds", "8"};
    arguments.insert(arguments.end(), GetParam().renderOptions.begin(), GetParam().renderOptions.end());
    const RenderRun render = RunRenderProgram(arguments, folder.Path());
    ASSERT_EQ(render.exitCode, 0) << render.err;
    const WavContents wav = ParseWav(ReadWholeFile(folder.Path() / "render.wav"));
    ASSERT_EQ(wav.problem, "");
    ASSERT_EQ(wav.channels, 2);

    const std::vector<int16_t> device = Samples(ReadWholeFile(deviceFile));
    ASSERT_GE(device.size() * 2, kDeviceBytesWanted / 2) << "the device got too little to compare";
    const size_t deviceStart = FirstSoundingFrame(device);
    const size_t renderStart = FirstSoundingFrame(wav.samples);
    ASSERT_LT(renderStart, wav.Frames()) << "the song must sound";
    ASSERT_LT(deviceStart, device.size() / 2) << "no sound reached the device";
    ASSERT_GE(deviceStart, renderStart);
    const size_t offset = (deviceStart - renderStart) * 2;
    const size_t compared = std::min(device.size() - offset, wav.samples.size());
    ASSERT_GT(compared, size_t{44100 * 2}) << "at least a second of sound to compare";
    for (size_t i = 0; i < compared; ++i) {
        ASSERT_EQ(device[offset + i], wav.samples[i]) << "sample " << i << " of the render";
    }
}

INSTANTIATE_TEST_SUITE_P(Sounds, PlayLoopDeviceFramesTest,
                         testing::Values(SoundChoice{"Default", {}, {}},
                                         SoundChoice{"Best", {{"TARNEL_SOUND", "best"}}, {"--sound", "best"}},
                                         SoundChoice{"TrackerPlayback", {{"TARNEL_PLAYBACK", "tracker"}},
                                                     {"--playback", "tracker"}}),
                         CaseName());

}  // namespace

#endif
