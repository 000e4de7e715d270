#include "support/effect_song.h"

#include <algorithm>
#include <functional>

namespace {

std::vector<int64_t> Each(const std::vector<SentToVoice>& sent, const std::function<int64_t(const SentToVoice&)>& field) {
    std::vector<int64_t> values;
    for (const SentToVoice& entry : sent) values.push_back(field(entry));
    return values;
}

std::vector<int64_t> Map(const std::vector<int>& values, int64_t (*convert)(int)) {
    std::vector<int64_t> converted;
    for (int value : values) converted.push_back(convert(value));
    return converted;
}

}  // namespace

ItSong EffectSong(uint8_t speed) {
    ItSong song = EngineSong(speed);
    song.samples[0].c5Speed = kPitchC5;
    return song;
}

ItCell NoteWithEffect(int volume, int command, int parameter) {
    return ItCell{0, 0, kNoteC5, 1, volume, command, command >= 0 ? parameter : -1};
}

ItCell EffectOnRow(int row, int volume, int command, int parameter) {
    return ItCell{row, 0, -1, -1, volume, command, command >= 0 ? parameter : -1};
}

std::vector<SentToVoice> SentEachTick(const ItSong& song, int ticks) {
    RecordingDriver driver;
    std::unique_ptr<ItModule> module = StartSong(driver, song);
    std::vector<SentToVoice> sent;
    if (!module) return sent;
    for (int i = 0; i < ticks; ++i) {
        module->HandleTick();
        const RecordedVoice& voice = driver.voices[0];
        sent.push_back({voice.volume, voice.panning, voice.frequency, voice.playCount, driver.bpm});
    }
    return sent;
}

std::vector<SentToVoice> SentDuringRow(const ItSong& song, int row, int ticks) {
    const int before = row * song.speed;
    std::vector<SentToVoice> sent = SentEachTick(song, before + ticks);
    sent.erase(sent.begin(), sent.begin() + std::min<ptrdiff_t>(before, ptrdiff_t(sent.size())));
    return sent;
}

std::vector<int64_t> Volumes(const std::vector<SentToVoice>& sent) {
    return Each(sent, [](const SentToVoice& s) { return int64_t(s.volume); });
}
std::vector<int64_t> Frequencies(const std::vector<SentToVoice>& sent) {
    return Each(sent, [](const SentToVoice& s) { return s.frequency; });
}
std::vector<int64_t> Pannings(const std::vector<SentToVoice>& sent) {
    return Each(sent, [](const SentToVoice& s) { return int64_t(s.panning); });
}
std::vector<int64_t> Tempos(const std::vector<SentToVoice>& sent) {
    return Each(sent, [](const SentToVoice& s) { return int64_t(s.bpm); });
}

int64_t SentVolume(int volume) { return 255 * int64_t(volume) / 64; }
int64_t SentGlobalVolume(int globalVolume) { return 255 * int64_t(globalVolume) / 128; }
int64_t SentPanning(int pan) { return std::min<int64_t>(4 * int64_t(pan), 255); }

std::vector<int64_t> SentVolumes(const std::vector<int>& volumes) { return Map(volumes, SentVolume); }
std::vector<int64_t> SentGlobalVolumes(const std::vector<int>& globalVolumes) {
    return Map(globalVolumes, SentGlobalVolume);
}
std::vector<int64_t> SentPannings(const std::vector<int>& pans) { return Map(pans, SentPanning); }
