// tarnel-render over the real modules: every playable one renders to audible music of a plausible
// length, exactly the frames pinned for it, and a second pass follows the first without changing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "support/real_modules.h"
#include "support/render_process.h"

namespace {

// The two modules whose samples are stored compressed, which the loader refuses.
const std::set<std::string> kCompressedModules = {"gd-matth.it", "pingus-4.it"};

constexpr uint64_t kFrameRate = 44100;
// The shortest real module is a jingle of just under ten seconds.
constexpr uint64_t kShortestPass = 5 * kFrameRate;
constexpr uint64_t kLongestPass = 15 * 60 * kFrameRate;
// Loud enough to be heard: a peak of about -30 dB full scale.
constexpr int32_t kAudiblePeak = 1000;

// One pass of each playable module as rendered when the engine last changed what it plays: the FNV-1a
// digest (64 bits) of the WAV's data bytes, and its frame count. A change that is not meant to change
// the sound must leave these as they are.
struct PinnedRender {
    uint64_t digest;
    uint64_t frames;
};
const std::map<std::string, PinnedRender> kPinnedRenders = {
    {"biniax_common02.it", {0x0032a81b34cdaa6bull, 5080320}},
    {"biniax_common04.it", {0x29b62a1497b743a3ull, 7338240}},
    {"cuyo.it", {0x08bf3979d403188full, 2222640}},
    {"goin_march.it", {0x8f6d51a24513b92cull, 6393912}},
    {"rough_journey.it", {0x0b7f07b646b97a2eull, 8128512}},
    {"song_revenge_of_cats.it", {0x02ecf42161d4a820ull, 12876480}},
    {"success_2.it", {0x34c0c9024711c75aull, 430872}},
    {"the_big_march_in_space.it", {0x798617540ca28b93ull, 5952960}},
};

uint64_t Fnv1a64(const std::string& bytes, size_t from) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = from; i < bytes.size(); ++i) hash = (hash ^ uint8_t(bytes[i])) * 0x100000001b3ull;
    return hash;
}

// Frames in which either side is not silent.
uint64_t SoundingFrames(const std::vector<int16_t>& samples) {
    uint64_t sounding = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) sounding += (samples[i] != 0 || samples[i + 1] != 0);
    return sounding;
}

class RealModuleRenderTest : public testing::TestWithParam<std::string> {};

TEST_P(RealModuleRenderTest, RendersAudibleMusicOrRefusesCompressedSamples) {
    SKIP_WITHOUT_REAL_MODULES();
    const std::filesystem::path module = GetParam();
    ScratchFolder folder;
    const RenderRun one = RunRenderProgram({"-o", "one.wav", module.string()}, folder.Path());
    if (kCompressedModules.count(module.filename().string())) {
        EXPECT_EQ(one.exitCode, 1);
        EXPECT_NE(one.err.find("Quovel Error: Bit 3 samples not supported\n"), std::string::npos) << one.err;
        EXPECT_TRUE(folder.Entries().empty());
        return;
    }
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.err, "");  // the pass ended with the song, not at the cap
    const std::string onePass = ReadWholeFile(folder.Path() / "one.wav");
    const WavContents wav = ParseWav(onePass);
    ASSERT_EQ(wav.problem, "");
    EXPECT_GE(wav.Frames(), kShortestPass);
    EXPECT_LE(wav.Frames(), kLongestPass);
    EXPECT_GE(PeakLevel(wav.samples), kAudiblePeak);
    EXPECT_GE(SoundingFrames(wav.samples), wav.Frames() / 2);
    const auto pinned = kPinnedRenders.find(module.filename().string());
    ASSERT_NE(pinned, kPinnedRenders.end()) << "no render is pinned for " << module.filename();
    EXPECT_EQ(wav.Frames(), pinned->second.frames);
    EXPECT_EQ(Fnv1a64(onePass, 44), pinned->second.digest) << "the render of " << module.filename() << " changed";

    const RenderRun two = RunRenderProgram({"-o", "two.wav", "--loops", "2", module.string()}, folder.Path());
    ASSERT_EQ(two.exitCode, 0) << two.err;
    const std::string twoPasses = ReadWholeFile(folder.Path() / "two.wav");
    const WavContents twoWav = ParseWav(twoPasses, false);
    ASSERT_EQ(twoWav.problem, "");
    // A later pass may leave out an intro that the song does not jump back to.
    EXPECT_GT(twoWav.dataSize, wav.dataSize * 3 / 2);
    EXPECT_LE(twoWav.dataSize, wav.dataSize * 2 + 4);
    // The first pass of the second render is the first render, frame for frame.
    EXPECT_TRUE(twoPasses.compare(44, wav.dataSize, onePass, 44, wav.dataSize) == 0);
}

std::vector<std::string> ModulesOrPlaceholder() {
    std::vector<std::string> paths = RealModulePaths();
    if (paths.empty()) paths.push_back("");
    return paths;
}

INSTANTIATE_TEST_SUITE_P(Modules, RealModuleRenderTest, testing::ValuesIn(ModulesOrPlaceholder()),
                         [](const testing::TestParamInfo<std::string>& row) {
                             std::string name = std::filesystem::path(row.param).stem().string();
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name.empty() ? std::string("NoModules") : name;
                         });

}  // namespace
