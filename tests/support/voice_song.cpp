/*
 * Starts a song on a recording driver, ticks it and copies what a driver voice holds, and works
 * out the volume and frequency the tests expect.
 */
#include "support/voice_song.h"

#include "player/pitch_scale.h"
#include "player/tables.h"

namespace {

// 2^31 / 255: the product of every factor at its largest is 2^31, sent as 255.
constexpr uint32_t kFullProductPer255 = 8421504;

}  // namespace

// StartSong is given driver, so driver has to stay declared before module.
SongOnDriver::SongOnDriver(const ItSong& song, uint16_t driverVoices, Playback playback)
    : driver(driverVoices), module(StartSong(driver, song, playback)) {}

void SongOnDriver::Tick(int count) {
    if (module) RunTicks(*module, count);
}

std::vector<RecordedVoice> SongOnDriver::EachTick(int ticks, int voice) {
    std::vector<RecordedVoice> sent;
    if (!module) return sent;
    for (int i = 0; i < ticks; ++i) {
        module->HandleTick();
        sent.push_back(Sent(voice));
    }
    return sent;
}

std::vector<RecordedVoice> SentToFirstVoice(const ItSong& song, int ticks) {
    return SongOnDriver(song).EachTick(ticks);
}

int64_t SentVolumeOf(const VolumeFactors& f) {
    const uint32_t globals = uint32_t(f.sampleGlobal) * uint32_t(f.instrumentGlobal) * uint32_t(f.global) *
                             uint32_t(f.channel);
    const uint64_t product = uint64_t(globals >> 17) * uint64_t(f.note) * uint64_t(f.envelope) * uint64_t(f.fade);
    // With every factor at its largest, globals is 2^26 and the shift leaves 512; times 64 * 64 *
    // 1024 that is 2^31, which divides to 255.
    return int64_t(product / kFullProductPer255);
}

int64_t NoteFrequency(int note, uint32_t c5Speed) { return ScalePitch(notePitchTable[note], c5Speed); }
