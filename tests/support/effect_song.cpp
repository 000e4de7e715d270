/*
 * Builds the songs of the effect tests, plays them, and works out the values to expect.
 * SentEachTick records one entry per tick for the voice, SentDuringRow cuts one row out of that
 * run, and the list helpers pull a single field from the entries. The pitch helpers compute their
 * factors with floating point and then apply them with an integer multiply, so the expected values
 * round at the same two points each time.
 */
#include "support/effect_song.h"

#include <algorithm>
#include <cmath>

#include "support/voice_song.h"

namespace {

std::vector<int64_t> Map(const std::vector<int>& values, int64_t (*convert)(int)) {
    std::vector<int64_t> converted;
    for (int value : values) converted.push_back(convert(value));
    return converted;
}

// 65536 x 2^(steps / stepsPerOctave) to the nearest integer, or 65536 x 2^-(steps / stepsPerOctave)
// when down, which stops at 65535 as the down tables do.
uint32_t Factor(int steps, double stepsPerOctave, bool down) {
    // For example, 16 steps up at 192 per octave is one semitone, 65536 x 2^(1/12), which gives
    // 69433; 0 steps down gives 65536, cut to 65535.
    const double exponent = (down ? -steps : steps) / stepsPerOctave;
    const auto factor = static_cast<uint32_t>(std::floor(65536.0 * std::pow(2.0, exponent) + 0.5));
    return down ? std::min<uint32_t>(factor, 65535) : factor;
}

uint32_t Scaled(uint32_t pitch, uint32_t factor) {
    // The product needs 64 bits, since 65536 x 65536 already overflows 32. Adding 32768 rounds to
    // nearest: 98198 by 65535 gives 98197.
    return static_cast<uint32_t>((uint64_t{pitch} * factor + 32768) / 65536);
}

}  // namespace

ItSong EffectSong(uint8_t speed) {
    ItSong song = EngineSong(speed);
    song.samples[0].c5Speed = kPitchC5;
    return song;
}

ItCell NoteWithEffect(int volume, int command, int parameter) {
    return NoteOnRow(0, kNoteC5, volume, command, parameter);
}

ItCell NoteOnRow(int row, int note, int volume, int command, int parameter) {
    // Without a command the parameter becomes -1 as well, whatever was passed, including the
    // default 0.
    return ItCell{row, 0, note, 1, volume, command, command >= 0 ? parameter : -1};
}

ItCell EffectOnRow(int row, int volume, int command, int parameter) {
    return ItCell{row, 0, -1, -1, volume, command, command >= 0 ? parameter : -1};
}

std::vector<SentToVoice> SentEachTick(const ItSong& song, int ticks, Playback playback) {
    SongOnDriver played(song, 32, playback);
    std::vector<SentToVoice> sent;
    // A song that does not load gives an empty list rather than entries of zeros.
    if (!played.module) return sent;
    for (int i = 0; i < ticks; ++i) {
        played.Tick();
        const RecordedVoice& voice = played.Sent();
        // The values follow the field order of SentToVoice, so a change there must be repeated
        // here.
        sent.push_back(
            {voice.volume, voice.panning, voice.frequency, voice.playCount, voice.lastPlay.start, played.driver.bpm,
             voice.surround});
    }
    return sent;
}

std::vector<SentToVoice> SentDuringRow(const ItSong& song, int row, int ticks) {
    // Counts on the song keeping its initial speed and playing its rows in order up to this one:
    // row 2 at speed 6 skips 12 entries.
    const int before = row * song.speed;
    std::vector<SentToVoice> sent = SentEachTick(song, before + ticks);
    // The bound keeps the erase inside the list when it came back empty.
    sent.erase(sent.begin(), sent.begin() + std::min<ptrdiff_t>(before, ptrdiff_t(sent.size())));
    return sent;
}

std::vector<int64_t> Volumes(const std::vector<SentToVoice>& sent) { return Each(sent, &SentToVoice::volume); }
std::vector<int64_t> Frequencies(const std::vector<SentToVoice>& sent) { return Each(sent, &SentToVoice::frequency); }
std::vector<int64_t> Pannings(const std::vector<SentToVoice>& sent) { return Each(sent, &SentToVoice::panning); }
std::vector<int64_t> Tempos(const std::vector<SentToVoice>& sent) { return Each(sent, &SentToVoice::bpm); }

int64_t SentVolume(int volume) {
    VolumeFactors factors;
    factors.note = volume;
    return SentVolumeOf(factors);
}

int64_t SentGlobalVolume(int globalVolume) {
    VolumeFactors factors;
    factors.global = globalVolume;
    return SentVolumeOf(factors);
}
// Pan 32 gives 128, while 64 would give 256 and is held at 255.
int64_t SentPanning(int pan) { return std::min<int64_t>(4 * int64_t(pan), 255); }

std::vector<int64_t> SentVolumes(const std::vector<int>& volumes) { return Map(volumes, SentVolume); }
std::vector<int64_t> SentGlobalVolumes(const std::vector<int>& globalVolumes) {
    return Map(globalVolumes, SentGlobalVolume);
}
std::vector<int64_t> SentPannings(const std::vector<int>& pans) { return Map(pans, SentPanning); }

uint32_t NotePitch(int note) { return static_cast<uint32_t>(std::floor(2048.0 * std::pow(2.0, note / 12.0) + 0.5)); }
uint32_t SlidUp(uint32_t pitch, int steps) { return Scaled(pitch, Factor(steps, 192, false)); }
uint32_t SlidDown(uint32_t pitch, int steps) { return Scaled(pitch, Factor(steps, 192, true)); }
uint32_t FineSlidUp(uint32_t pitch, int steps) { return Scaled(pitch, Factor(steps, 768, false)); }
uint32_t FineSlidDown(uint32_t pitch, int steps) { return Scaled(pitch, Factor(steps, 768, true)); }
uint32_t Moved(uint32_t pitch, int steps) {
    // Without this return, 0 would go to SlidDown, whose factor of 65535 turns 65536 into 65535.
    if (steps == 0) return pitch;
    return steps > 0 ? SlidUp(pitch, steps) : SlidDown(pitch, -steps);
}
