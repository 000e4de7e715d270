#include "support/sound_probe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "drivers/mixer_view.h"
#include "drivers/output_format.h"
#include "player/song_renderer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kRowFrames = 882;  // a row is one tick at speed 1 and tempo 125
constexpr int kC5 = 60;
constexpr double kSineAmplitude = 32000;
// The sine probe is measured after its note has started and before its pattern ends.
constexpr uint64_t kSettledFrame = 5 * kRowFrames;
constexpr uint64_t kMeasuredFrames = 32768;
constexpr int kNoteCut = 254;
constexpr int kNoteOff = 255;

ItSample SineSample(uint32_t c5Speed) {
    ItSample sample;
    sample.flags = SAMPLE_HEADER_HAS_DATA | SAMPLE_HEADER_16BIT | SAMPLE_HEADER_LOOP;
    sample.c5Speed = c5Speed;
    sample.loopBegin = 0;
    sample.loopEnd = kProbeCycleFrames;
    for (uint32_t i = 0; i < kProbeCycleFrames; ++i) {
        const int16_t value = int16_t(std::lround(kSineAmplitude * std::sin(2 * kPi * i / kProbeCycleFrames)));
        sample.data.push_back(uint8_t(uint16_t(value)));
        sample.data.push_back(uint8_t(uint16_t(value) >> 8));
    }
    return sample;
}

ItSong ProbeSong(std::vector<ItCell> cells, uint32_t c5Speed = 44100) {
    ItSong song;
    song.speed = 1;
    song.samples = {SineSample(c5Speed)};
    ItPattern pattern;
    pattern.cells = std::move(cells);
    song.patterns = {pattern};
    return song;
}

ItCell Note(int row, int note) { return ItCell{row, 0, note, note < kNoteCut ? 1 : -1, -1, -1, -1}; }

}  // namespace

const std::vector<ProbeNote>& ProbeNotes() {
    static const std::vector<ProbeNote> notes = {{"C-4", 48}, {"C-5", 60}, {"C#5", 61}, {"G-5", 67},
                                                 {"C-6", 72}, {"G-6", 79}, {"C-7", 84}};
    return notes;
}

ItSong SineProbeSong(int note, uint32_t c5Speed) { return ProbeSong({Note(0, note)}, c5Speed); }

double MeasuredCyclesPerFrame(const std::vector<double>& x) {
    double first = -1, last = -1;
    int64_t crossings = 0;
    for (size_t i = 0; i + 1 < x.size(); ++i) {
        if (!(x[i] < 0 && x[i + 1] >= 0)) continue;
        const double at = double(i) + x[i] / (x[i] - x[i + 1]);
        if (crossings++ == 0) first = at;
        last = at;
    }
    return crossings < 2 ? 0 : double(crossings - 1) / (last - first);
}

// Every event comes 8 rows after its note began, where the C-5 sine stands at its peak (8 × 882 frames
// is 16 frames past a whole number of cycles). The note-off's instrument holds full volume while the
// key is down and drops to 0 on the tick after.
ItSong ClickProbeSong() {
    ItCell silence = Note(24, -1);
    silence.volume = 0;
    ItSong song = ProbeSong(
        {Note(0, kC5), Note(8, kNoteCut), Note(16, kC5), silence, Note(32, kC5), Note(40, kC5), Note(48, kNoteOff)});
    song.useInstruments = true;
    ItInstrument instrument;
    instrument.volumeEnvelope.flags = ENVELOPE_ON | ENVELOPE_SUSTAIN;
    instrument.volumeEnvelope.nodes = {{64, 0}, {0, 1}};
    song.instruments = {instrument};
    return song;
}

namespace {

// The left channel of the next `frames` frames of a renderer, in the units of the 16-bit output.
std::vector<double> LeftOf(SongRenderer& renderer, bool floats, uint64_t frames) {
    std::vector<double> left;
    if (floats) {
        std::vector<float> out(size_t(frames) * 2);
        out.resize(2 * size_t(renderer.RenderFloats(out.data(), uint32_t(frames))));
        for (size_t i = 0; i < out.size(); i += 2) left.push_back(double(out[i]) * 32768);
    } else {
        std::vector<int16_t> out(size_t(frames) * 2);
        out.resize(2 * size_t(renderer.Render(out.data(), uint32_t(frames))));
        for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    }
    return left;
}

}  // namespace

std::vector<double> RenderLeft(const ItSong& song, const Sound& sound, bool floats, uint64_t frames) {
    MemoryStream file(BuildItFile(song));
    SongRenderer renderer(file.Stream(), LoadOptions{}, 1, kOutputMixRate, kOutputFormat, 0, sound);
    return LeftOf(renderer, floats, frames);
}

ProbeRender RenderSineProbe(int note, const Sound& sound, bool floats) {
    MemoryStream file(BuildItFile(SineProbeSong(note)));
    SongRenderer renderer(file.Stream(), LoadOptions{}, 1, kOutputMixRate, kOutputFormat, 0, sound);
    ProbeRender probe{LeftOf(renderer, floats, kSettledFrame + kMeasuredFrames), 0};
    probe.left.erase(probe.left.begin(),
                     probe.left.begin() + std::ptrdiff_t(std::min(kSettledFrame, uint64_t(probe.left.size()))));
    // The step of the voice that sounds, the note held to the end of what was rendered.
    const MixerView mixer(renderer.Driver());
    for (int32_t slot = 0; slot < renderer.Driver().voiceCount; ++slot)
        if (mixer.Voice(slot).active) probe.cyclesPerFrame = mixer.FramesPerStep(slot) / kProbeCycleFrames;
    return probe;
}

namespace {

// What is left of x once the best fitting sine of cyclesPerFrame and a constant are taken out, and the
// power of that sine: least squares over cos, sin and 1, by the normal equations and Cramer's rule.
struct SineFit {
    double residual;
    double sine;
};

SineFit FitSine(const std::vector<double>& x, double cyclesPerFrame) {
    const double w = 2 * kPi * cyclesPerFrame;
    std::array<std::array<double, 3>, 3> a{};
    std::array<double, 3> b{};
    for (size_t n = 0; n < x.size(); ++n) {
        const std::array<double, 3> basis = {std::cos(w * double(n)), std::sin(w * double(n)), 1.0};
        for (int i = 0; i < 3; ++i) {
            b[i] += basis[i] * x[n];
            for (int j = 0; j < 3; ++j) a[i][j] += basis[i] * basis[j];
        }
    }
    const auto det = [](const std::array<std::array<double, 3>, 3>& m) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    std::array<double, 3> c{};
    for (int k = 0; k < 3; ++k) {
        auto m = a;
        for (int i = 0; i < 3; ++i) m[i][k] = b[i];
        c[k] = det(m) / det(a);
    }
    SineFit fit{0, 0};
    for (size_t n = 0; n < x.size(); ++n) {
        const double fitted = c[0] * std::cos(w * double(n)) + c[1] * std::sin(w * double(n));
        fit.residual += (x[n] - fitted - c[2]) * (x[n] - fitted - c[2]);
        fit.sine += fitted * fitted;
    }
    return fit;
}

}  // namespace

double ThdPlusNoiseDb(const std::vector<double>& x, double cyclesPerFrame) {
    // The fundamental's frequency is found near the one given, as an analyser locks onto it: loops that
    // wrap a position short, or frames repeated once in thousands, move it by a few parts in 100,000.
    constexpr double kSearch = 2e-4;
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double low = cyclesPerFrame * (1 - kSearch), high = cyclesPerFrame * (1 + kSearch);
    for (int step = 0; step < 24; ++step) {
        const double a = high - golden * (high - low), b = low + golden * (high - low);
        if (FitSine(x, a).residual < FitSine(x, b).residual)
            high = b;
        else
            low = a;
    }
    const SineFit fit = FitSine(x, (low + high) / 2);
    return 10 * std::log10(fit.residual / fit.sine);
}

double LargestStep(const std::vector<double>& x) {
    double largest = 0;
    for (size_t i = 1; i < x.size(); ++i) largest = std::max(largest, std::abs(x[i] - x[i - 1]));
    return largest;
}

double ClickProbeRatio(const Sound& sound) {
    const std::vector<double> left = RenderLeft(ClickProbeSong(), sound, true, 64 * kRowFrames);
    // The sine's level while its first note holds, rows 2 to 7.
    double level = 0;
    for (size_t i = 2 * kRowFrames; i < 8 * kRowFrames && i < left.size(); ++i)
        level = std::max(level, std::abs(left[i]));
    return LargestStep(left) / (level * 2 * std::sin(kPi / kProbeCycleFrames));
}
