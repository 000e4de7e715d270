// tarnel-render over the real modules: every playable one renders to audible music of a plausible
// length, exactly the frames pinned for it, and a second pass follows the first without changing it;
// with --full-format the compressed ones render to music too (pinned as well), and every other one to
// the same frames as without it. The tests have fixed names, one for each kind of module, and go over
// the modules the folder holds when they run.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "support/file_bytes.h"
#include "support/real_modules.h"
#include "support/render_process.h"

namespace {

// The two modules whose samples are stored compressed, which the loader refuses by default.
const std::set<std::string> kCompressedModules = {"gd-matth.it", "pingus-4.it"};

constexpr uint64_t kFrameRate = 44100;
// The shortest real module is a jingle of just under ten seconds.
constexpr uint64_t kShortestPass = 5 * kFrameRate;
constexpr uint64_t kLongestPass = 15 * 60 * kFrameRate;
// Loud enough to be heard: a peak of about -30 dB full scale.
constexpr int32_t kAudiblePeak = 1000;

// One pass of each module as rendered when the engine last changed what it plays (the compressed ones
// with --full-format): the FNV-1a digest (64 bits) of the WAV's data bytes, and its frame count. A
// change that is not meant to change the sound must leave these as they are.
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
    {"gd-matth.it", {0x71307f7e66a6f737ull, 2709504}},
    {"pingus-4.it", {0x6a5aa956978f49feull, 4125888}},
};

uint64_t Fnv1a64(const std::string& bytes, size_t from) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = from; i < bytes.size(); ++i) hash = (hash ^ uint8_t(bytes[i])) * 0x100000001b3ull;
    return hash;
}

void ExpectPinned(const std::filesystem::path& module, const std::string& wavBytes, const WavContents& wav) {
    const auto pinned = kPinnedRenders.find(module.filename().string());
    ASSERT_NE(pinned, kPinnedRenders.end()) << "no render is pinned for " << module.filename();
    EXPECT_EQ(wav.Frames(), pinned->second.frames);
    EXPECT_EQ(Fnv1a64(wavBytes, 44), pinned->second.digest) << "the render of " << module.filename() << " changed";
}

// Frames in which either side is not silent.
uint64_t SoundingFrames(const std::vector<int16_t>& samples) {
    uint64_t sounding = 0;
    for (size_t i = 0; i + 1 < samples.size(); i += 2) sounding += (samples[i] != 0 || samples[i + 1] != 0);
    return sounding;
}

// A pass of a real song: a plausible length, loud enough, sounding most of the time.
void ExpectAudibleSong(const WavContents& wav) {
    ASSERT_EQ(wav.problem, "");
    EXPECT_GE(wav.Frames(), kShortestPass);
    EXPECT_LE(wav.Frames(), kLongestPass);
    EXPECT_GE(PeakLevel(wav.samples), kAudiblePeak);
    EXPECT_GE(SoundingFrames(wav.samples), wav.Frames() / 2);
}

// Runs the check on each real module whose samples are stored compressed, or on each of the others, in
// a scratch folder of its own, with the module's name on any failure; skips the test, saying why, when
// the folder is missing or holds no module of the kind.
void ForEachModuleOfKind(bool compressed,
                         const std::function<void(const std::filesystem::path&, const ScratchFolder&)>& check) {
    SKIP_WITHOUT_REAL_MODULES();
    std::vector<std::filesystem::path> modules;
    for (const std::string& path : RealModulePaths()) {
        const std::filesystem::path module = path;
        if (kCompressedModules.count(module.filename().string()) == (compressed ? 1u : 0u)) modules.push_back(module);
    }
    if (modules.empty())
        GTEST_SKIP() << "no module " << (compressed ? "with" : "without") << " compressed samples in "
                     << RealModulesDir() << "; skipped";
    for (const std::filesystem::path& module : modules) {
        SCOPED_TRACE(module.filename().string());
        const ScratchFolder folder;
        check(module, folder);
    }
}

void ExpectOnePassAndTwo(const std::filesystem::path& module, const ScratchFolder& folder) {
    const RenderRun one = RunRenderProgram({"-o", "one.wav", module.string()}, folder.Path());
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.err, "");  // the pass ended with the song, not at the cap
    const std::string onePass = ReadWholeFile(folder.Path() / "one.wav");
    const WavContents wav = ParseWav(onePass);
    ExpectAudibleSong(wav);
    ExpectPinned(module, onePass, wav);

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

TEST(RealModuleRenderTest, PlainModulesRenderAudibleMusicThatASecondPassFollows) {
    ForEachModuleOfKind(false, ExpectOnePassAndTwo);
}

TEST(RealModuleRenderTest, CompressedModulesAreRefusedByDefault) {
    ForEachModuleOfKind(true, [](const std::filesystem::path& module, const ScratchFolder& folder) {
        const RenderRun run = RunRenderProgram({"-o", "one.wav", module.string()}, folder.Path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("Quovel Error: Bit 3 samples not supported\n"), std::string::npos) << run.err;
        EXPECT_TRUE(folder.Entries().empty());
    });
}

// Of the energy of the first channel, the part that lies in its changes from frame to frame: about 2 for
// noise, far less for music.
double DifferenceEnergyRatio(const std::vector<int16_t>& samples) {
    double energy = 0;
    double difference = 0;
    for (size_t i = 2; i < samples.size(); i += 2) {
        energy += double(samples[i]) * samples[i];
        difference += (double(samples[i]) - samples[i - 2]) * (double(samples[i]) - samples[i - 2]);
    }
    return energy > 0 ? difference / energy : 0;
}

// With the full format, one pass of the module as the default cap allows.
std::string FullFormatPass(const std::filesystem::path& module, const ScratchFolder& folder) {
    const RenderRun full = RunRenderProgram({"--full-format", "-o", "full.wav", module.string()}, folder.Path());
    EXPECT_EQ(full.exitCode, 0) << full.err;
    EXPECT_EQ(full.err, "");
    return ReadWholeFile(folder.Path() / "full.wav");
}

TEST(RealModuleRenderTest, WithTheFullFormatCompressedModulesRenderMusic) {
    ForEachModuleOfKind(true, [](const std::filesystem::path& module, const ScratchFolder& folder) {
        const std::string fullBytes = FullFormatPass(module, folder);
        const WavContents wav = ParseWav(fullBytes);
        ExpectAudibleSong(wav);
        ExpectPinned(module, fullBytes, wav);
        // Measured: 0.06 for gd-matth.it, 0.10 for pingus-4.it.
        EXPECT_LT(DifferenceEnergyRatio(wav.samples), 0.5);
    });
}

TEST(RealModuleRenderTest, WithTheFullFormatPlainModulesRenderTheSameFrames) {
    ForEachModuleOfKind(false, [](const std::filesystem::path& module, const ScratchFolder& folder) {
        const std::string fullBytes = FullFormatPass(module, folder);
        const RenderRun plain = RunRenderProgram({"-o", "plain.wav", module.string()}, folder.Path());
        EXPECT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_TRUE(ReadWholeFile(folder.Path() / "plain.wav") == fullBytes);
    });
}

}  // namespace
