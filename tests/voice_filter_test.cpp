// The voices' resonant low-pass of tracker playback: its response against the filter's formula, the
// range it holds its outputs in, a cutoff of 127 without resonance that leaves a voice as it was, renders
// in passes of any length, and seeks in a filtered song that land on the
// very frames of a straight render.

#include <gtest/gtest.h>
#include <tarnel/tarnel.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "support/it_writer.h"
#include "support/mixer_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kRate = 44100;

// The formula's gain at a frequency: fc = 110 × 2^(0.25 + k / (24 × 256)), r = rate / (2π fc), t =
// 10^(-(24/128) q / 20), d = t r + t - 1, e = r², and y = a x + b y1 + c y2 with a = 1 / (1 + d + e),
// b = (d + 2e) / (1 + d + e), c = -e / (1 + d + e).
double FormulaGainDb(int32_t cutoff, int32_t resonance, double frequency) {
    const double fc = 110 * std::pow(2.0, 0.25 + cutoff / (24.0 * 256));
    const double r = kRate / (2 * kPi * fc);
    const double t = std::pow(10.0, -(24.0 / 128) * resonance / 20);
    const double d = t * r + t - 1, e = r * r, n = 1 + d + e;
    const std::complex<double> z1 = std::polar(1.0, -2 * kPi * frequency / kRate);
    return 20 * std::log10(std::abs((1 / n) / (1.0 - (d + 2 * e) / n * z1 + e / n * z1 * z1)));
}

// The amplitude of the frequency in the frames (left side), by its sine and cosine parts.
double AmplitudeAt(const std::vector<float>& stereo, size_t from, double frequency) {
    double s = 0, c = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t i = from; i < frames; ++i) {
        const double phase = 2 * kPi * frequency * double(i) / kRate;
        s += stereo[2 * i] * std::sin(phase);
        c += stereo[2 * i] * std::cos(phase);
    }
    return 2 * std::hypot(s, c) / double(frames - from);
}

// A whole number of cycles of a sine of the amplitude (8-bit units) at the frequency in 16-bit frames,
// looped, played at one frame a step through the floating-point pass on the left at full volume,
// filtered or not.
std::vector<float> PlayedFrames(double amplitude, double frequency, int32_t cutoff, int32_t resonance) {
    constexpr int32_t kFrames = 44100;
    std::vector<int8_t> sine(2 * kFrames);
    for (int32_t i = 0; i < kFrames; ++i) {
        const auto value = int16_t(std::lrint(256 * amplitude * std::sin(2 * kPi * frequency * i / kRate)));
        sine[2 * size_t(i)] = int8_t(value & 0xFF);
        sine[2 * size_t(i) + 1] = int8_t(value >> 8);
    }
    Sound floating;
    floating.sixteenBitSamples = true;
    TestMixer mixer(1, OUTPUT_16BIT | OUTPUT_STEREO, IntegerLoop::Fast, floating);
    const uint16_t format = SAMPLE_16BIT | SAMPLE_SIGNED | SAMPLE_LOOP;
    const int32_t handle = mixer.Store(sine, 0, kFrames, format);
    const int32_t voice = mixer.VoiceAlloc();
    mixer.VoicePlay(voice, handle, 0, kFrames, 0, kFrames, 0, 0, format);
    mixer.VoiceSetVolume(voice, 255);
    mixer.VoiceSetPanning(voice, 0);
    mixer.VoiceSetFrequency(voice, kRate);
    mixer.VoiceSetFilter(voice, cutoff, resonance);
    std::vector<float> frames(2 * kFrames);
    mixer.MixFloats(frames.data(), kFrames);
    return frames;
}

// The amplitude of the frequency after the filter has settled, for a sine quiet enough that no
// resonance reaches the range the filter holds its outputs in (the formula's is the filter's own response).
double PlayedAmplitude(double frequency, int32_t cutoff, int32_t resonance) {
    constexpr double kQuiet = 4;
    const std::vector<float> frames = PlayedFrames(kQuiet, frequency, cutoff, resonance);
    return AmplitudeAt(frames, frames.size() / 8, frequency);
}

// The largest value on the left.
float Peak(const std::vector<float>& stereo) {
    float peak = 0;
    for (size_t i = 0; i < stereo.size(); i += 2) peak = std::max(peak, std::fabs(stereo[i]));
    return peak;
}

struct ResponseCase {
    int32_t cutoff;  // in 1/256 steps
    int32_t resonance;
};

class FilterResponseTest : public testing::TestWithParam<ResponseCase> {};

TEST_P(FilterResponseTest, GainAtEachFrequencyIsTheFormulas) {
    const ResponseCase c = GetParam();
    for (const double frequency : {110.25, 441.0, 882.0, 1764.0, 3528.0, 7056.0, 14112.0}) {
        SCOPED_TRACE(frequency);
        const double dry = PlayedAmplitude(frequency, kFilterOff, 0);
        const double wet = PlayedAmplitude(frequency, c.cutoff, c.resonance);
        EXPECT_NEAR(20 * std::log10(wet / dry), FormulaGainDb(c.cutoff, c.resonance, frequency), 0.1);
    }
}

// Cutoffs of about 830 Hz and 3.3 kHz, without resonance and with its most; and the lowest cutoff.
INSTANTIATE_TEST_SUITE_P(Cutoffs, FilterResponseTest,
                         testing::Values(ResponseCase{64 * 256, 0}, ResponseCase{64 * 256, 127},
                                         ResponseCase{112 * 256, 0}, ResponseCase{112 * 256, 127},
                                         ResponseCase{0, 64}));

TEST(FilterTest, AResonanceRingsNoLouderThanTwiceTheSamplesRange) {
    // 882 Hz through the most resonance at about 830 Hz: some 20 dB up. A sine of 100 goes far past
    // ±256, twice the 16-bit range of the sample's values, where the outputs are held; one of 4 stays
    // below it and rings at the formula's gain.
    constexpr double kFrequency = 882;
    constexpr int32_t kCutoff = 64 * 256, kResonance = 127;
    // The largest of the sine's stored values, which the unfiltered voice plays as they are.
    double stored = 0;
    for (int i = 0; i < kRate; ++i)
        stored = std::max(stored, std::lrint(25600 * std::sin(2 * kPi * kFrequency * i / kRate)) / 256.0);
    const float dry = Peak(PlayedFrames(100, kFrequency, kFilterOff, 0));
    EXPECT_NEAR(Peak(PlayedFrames(100, kFrequency, kCutoff, kResonance)) / dry, 256 / stored, 1e-4);
    const float quietDry = Peak(PlayedFrames(4, kFrequency, kFilterOff, 0));
    EXPECT_GT(Peak(PlayedFrames(4, kFrequency, kCutoff, kResonance)) / quietDry, 5.0f);
}

// A song of one looped square played on C-5 with a new note every 8 rows, its instrument's filter as
// given, and Zxx on the rows listed (row, parameter).
std::vector<uint8_t> FilterSong(uint8_t initialCutoff, uint8_t initialResonance,
                                std::vector<std::pair<int, int>> macros = {}, ItEnvelope pitchEnvelope = {}) {
    ItSong song;
    song.useInstruments = true;
    ItSample sample;
    for (int i = 0; i < 64; ++i) sample.data.push_back(i < 32 ? 0x60 : 0xA0);
    sample.length = 64;
    sample.loopBegin = 0;
    sample.loopEnd = 64;
    sample.flags |= 0x10;  // looped
    song.samples.push_back(sample);
    ItInstrument instrument;
    instrument.initialCutoff = initialCutoff;
    instrument.initialResonance = initialResonance;
    instrument.pitchEnvelope = pitchEnvelope;
    song.instruments.push_back(instrument);
    ItPattern pattern;
    pattern.rowCount = 32;
    for (int row = 0; row < 32; row += 8) pattern.cells.push_back(ItCell{row, 0, 60, 1, -1, -1, -1});
    for (const auto& [row, parameter] : macros) {
        if (row % 8 == 0) {
            pattern.cells[size_t(row / 8)].command = CommandLetter('Z');
            pattern.cells[size_t(row / 8)].parameter = parameter;
        } else {
            pattern.cells.push_back(ItCell{row, 0, -1, -1, -1, CommandLetter('Z'), parameter});
        }
    }
    song.patterns.push_back(pattern);
    return BuildItFile(song);
}

tarnel_settings TrackerSettings() {
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    settings.playback = TARNEL_PLAYBACK_TRACKER;
    return settings;
}

std::vector<float> RenderAll(tarnel_song* song, size_t chunkFrames = 1000) {
    std::vector<float> all, chunk(2 * chunkFrames);
    for (size_t n; (n = tarnel_render_float(song, chunk.data(), chunkFrames)) > 0;)
        all.insert(all.end(), chunk.begin(), chunk.begin() + long(2 * n));
    return all;
}

std::vector<float> RenderBytes(const std::vector<uint8_t>& bytes, size_t chunkFrames = 1000) {
    const tarnel_settings settings = TrackerSettings();
    tarnel_song* song = nullptr;
    EXPECT_EQ(tarnel_open_memory(bytes.data(), bytes.size(), &settings, &song), TARNEL_OK);
    if (song == nullptr) return {};
    std::vector<float> frames = RenderAll(song, chunkFrames);
    tarnel_close(song);
    return frames;
}

TEST(FilterTest, ACutoffOf127WithoutResonanceLeavesTheVoiceBitForBit) {
    const std::vector<float> unfiltered = RenderBytes(FilterSong(0, 0));
    ASSERT_FALSE(unfiltered.empty());
    // The instrument's cutoff 127, resonance 0; and Z7F on each note of an instrument that filters.
    EXPECT_EQ(RenderBytes(FilterSong(0x80 | 127, 0x80 | 0)), unfiltered);
    EXPECT_EQ(RenderBytes(FilterSong(0x80 | 40, 0, {{0, 0x7F}, {8, 0x7F}, {16, 0x7F}, {24, 0x7F}})), unfiltered);
    EXPECT_NE(RenderBytes(FilterSong(0x80 | 126, 0)), unfiltered);
}

TEST(FilterTest, ANoteFilteredOnceKeepsItsFilterThroughACutoffOf127) {
    // Z20 on the first note, then Z7F: the note sounds as with Z20 alone, up to the next note (row 8,
    // where the channel's cutoff of 127 starts it unfiltered).
    constexpr size_t kFirstNoteValues = 2 * 8 * 6 * 882;
    const auto firstNote = [&](const std::vector<float>& frames) {
        return std::vector<float>(frames.begin(), frames.begin() + long(std::min(frames.size(), kFirstNoteValues)));
    };
    const std::vector<float> lowered = firstNote(RenderBytes(FilterSong(0, 0, {{0, 0x20}})));
    ASSERT_EQ(lowered.size(), kFirstNoteValues);
    EXPECT_EQ(firstNote(RenderBytes(FilterSong(0, 0, {{0, 0x20}, {4, 0x7F}}))), lowered);
    EXPECT_NE(firstNote(RenderBytes(FilterSong(0, 0, {{0, 0x20}, {4, 0x7E}}))), lowered);
    // A note that starts at 127 without resonance is unfiltered until a lower cutoff comes.
    EXPECT_NE(RenderBytes(FilterSong(0, 0, {{4, 0x20}})), RenderBytes(FilterSong(0, 0)));
}

// A filter envelope from its top (the node value 32) at tick 0 to the value at tick 48.
ItEnvelope FilterEnvelopeTo(int8_t value) {
    ItEnvelope envelope;
    envelope.flags = ENVELOPE_ON | ENVELOPE_FILTER;
    envelope.nodes = {{32, 0}, {uint8_t(value), 48}};
    return envelope;
}

TEST(FilterTest, AFilterEnvelopeAtItsTopOnACutoffOf127WithoutResonanceLeavesTheVoiceUnfiltered) {
    const std::vector<float> unfiltered = RenderBytes(FilterSong(0, 0));
    ASSERT_FALSE(unfiltered.empty());
    // Held at its top, the envelope moves the channel's cutoff of 127 nowhere: no filter at all.
    EXPECT_EQ(RenderBytes(FilterSong(0, 0, {}, FilterEnvelopeTo(32))), unfiltered);
    // Going down it filters the note from the first tick below the top on.
    EXPECT_NE(RenderBytes(FilterSong(0, 0, {}, FilterEnvelopeTo(-32))), unfiltered);
}

// Without instruments: sample 1 on C-5 with Zxx on row 0 (none for -1), Z7F on row 2, and on row 4 a
// tone portamento in the volume column to C-6 with sample 2, which swaps the sample in.
std::vector<uint8_t> PortamentoSwapSong(int firstMacro) {
    ItSong song;
    for (const uint8_t high : {0x60, 0x50}) {
        ItSample sample;
        for (int i = 0; i < 64; ++i) sample.data.push_back(i < 32 ? high : uint8_t(256 - high));
        sample.length = 64;
        sample.loopEnd = 64;
        sample.flags |= 0x10;  // looped
        song.samples.push_back(sample);
    }
    ItPattern pattern;
    pattern.rowCount = 32;
    pattern.cells.push_back(ItCell{0, 0, 60, 1, -1, firstMacro < 0 ? -1 : CommandLetter('Z'), firstMacro});
    pattern.cells.push_back(ItCell{2, 0, -1, -1, -1, CommandLetter('Z'), 0x7F});
    constexpr int kPortamentoColumn = 193 + 3;  // g3
    pattern.cells.push_back(ItCell{4, 0, 72, 2, kPortamentoColumn, -1, -1});
    song.patterns.push_back(pattern);
    return BuildItFile(song);
}

TEST(FilterTest, ASampleThatPortamentoSwapsInStartsItsFilterAsANewNoteDoes) {
    // Filtered by Z20 and left so by Z7F, the note's swapped-in sample starts unfiltered at 127: from
    // the swap on it sounds as if the note had never been filtered.
    constexpr size_t kSwapValue = 2 * 4 * 6 * 882;
    const std::vector<float> filtered = RenderBytes(PortamentoSwapSong(0x20));
    const std::vector<float> never = RenderBytes(PortamentoSwapSong(-1));
    ASSERT_EQ(filtered.size(), never.size());
    ASSERT_GT(filtered.size(), kSwapValue);
    EXPECT_NE(std::vector<float>(filtered.begin(), filtered.begin() + long(kSwapValue)),
              std::vector<float>(never.begin(), never.begin() + long(kSwapValue)));
    EXPECT_EQ(std::vector<float>(filtered.begin() + long(kSwapValue), filtered.end()),
              std::vector<float>(never.begin() + long(kSwapValue), never.end()));
}

TEST(FilterTest, AFilteredSongRendersTheSameFramesInPassesOfAnyLength) {
    // The filter's blocks of four frames run whole inside a pass and frame by frame across its ends:
    // passes of 1, 3 and 7 frames split them everywhere. The most resonance on a loud square holds
    // outputs at the limit too, in blocks that then go frame by frame.
    for (const std::vector<uint8_t>& bytes :
         {FilterSong(0x80 | 50, 0x80 | 100, {{4, 0x20}, {8, 0x8F}, {12, 0x70}}), FilterSong(0x80 | 30, 0x80 | 127)}) {
        const std::vector<float> whole = RenderBytes(bytes);
        ASSERT_FALSE(whole.empty());
        for (const size_t chunk : {size_t{1}, size_t{3}, size_t{7}}) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(RenderBytes(bytes, chunk), whole);
        }
    }
}

TEST(FilterTest, SeeksInAFilteredSongLandOnTheFramesOfAStraightRender) {
    const std::vector<uint8_t> bytes = FilterSong(0x80 | 50, 0x80 | 100, {{4, 0x20}, {8, 0x8F}, {12, 0x70}, {20, 0x05}});
    const std::vector<float> straight = RenderBytes(bytes);
    ASSERT_FALSE(straight.empty());
    const tarnel_settings settings = TrackerSettings();
    tarnel_song* song = nullptr;
    ASSERT_EQ(tarnel_open_memory(bytes.data(), bytes.size(), &settings, &song), TARNEL_OK);
    const uint64_t frames = straight.size() / 2;
    for (const uint64_t target : {frames / 2, uint64_t{12345}, frames - 1000, uint64_t{1}, frames / 3}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(tarnel_seek_frame(song, target), TARNEL_OK);
        std::vector<float> window(2 * 1000);
        const size_t n = tarnel_render_float(song, window.data(), 1000);
        window.resize(2 * n);
        EXPECT_EQ(window, std::vector<float>(straight.begin() + 2 * long(target), straight.begin() + long(2 * (target + n))));
    }
    tarnel_close(song);
}

}  // namespace
