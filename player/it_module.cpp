#include "player/it_module.h"

#include <cstdint>

#include "drivers/driver.h"

namespace {

// The order advance skips at most a whole list of markers: a list of nothing but 254 must not hang.
constexpr int kMaxOrderSteps = 256;
// A header tempo of 0 gives the driver no tick length; 125, the tracker's default tempo, is the most
// likely meaning of a tempo the file leaves empty.
constexpr uint8_t kTempoForZero = 125;
constexpr uint16_t kNoFadeVolume = 0xFFFF;

Pattern MakeEmptyPattern() {
    Pattern pattern;
    pattern.rowCount = kEmptyPatternRows;
    return pattern;
}

const Pattern emptyPattern = MakeEmptyPattern();

// What an order entry plays: markers and numbers that name no pattern of the song play an empty
// 64-row pattern, so a song whose list is empty or broken stays silent instead of reading outside.
const Pattern* PatternForOrder(const Song& song, uint8_t entry) {
    const Pattern* pattern = entry < ORDER_SKIP ? song.PatternAt(entry) : nullptr;
    return pattern != nullptr ? pattern : &emptyPattern;
}

// Moves to the order entry that a finished pattern, a jump or a break asks for, and to its row.
void AdvanceOrder(ItModule& m) {
    const Song& song = m.song;
    if (m.jumpOrder != 0) {
        // Requests are target + 1: a target that is an entry of the list (the last one included) is
        // honoured, one beyond the list goes to order 0.
        m.currentOrder = m.jumpOrder <= song.ordNum ? static_cast<uint8_t>(m.jumpOrder - 1) : 0;
        m.jumpOrder = 0;
    } else {
        ++m.currentOrder;
    }
    for (int steps = 0; steps < kMaxOrderSteps && song.OrderAt(m.currentOrder) == ORDER_SKIP; ++steps)
        ++m.currentOrder;
    // OrderAt gives ORDER_END past the list, so a list without its end marker wraps the same way.
    if (song.OrderAt(m.currentOrder) == ORDER_END) m.currentOrder = 0;
    m.currentPatternIndex = song.OrderAt(m.currentOrder);
    m.currentPattern = PatternForOrder(song, m.currentPatternIndex);
    if (m.breakRow != 0) {
        // Likewise a break to any row of the new pattern, its last row included; beyond it, row 0.
        m.currentRow = m.breakRow <= m.currentPattern->rowCount ? m.breakRow - 1 : 0;
        m.breakRow = 0;
    } else {
        m.currentRow = 0;
    }
}

}  // namespace

ItModule::ItModule(Driver* driverIn, QINPUT* inputIn, const LoadOptions& options)
    : Module(driverIn, inputIn), song(*driverIn, *inputIn, options) {}

ItModule::~ItModule() { Stop(); }

void ItModule::Start() {
    if (started.load()) return;
    for (int i = 0; i < kEngineVoiceCount; ++i) {
        voices[i].Reset(this);
        voices[i].driverVoice = song.initialChannelPan[i] == kPanByteNoDriverVoice ? -1 : driver->VoiceAlloc();
        channels[i].Reset(this, song.initialChannelVolume[i], song.initialChannelPan[i]);
    }
    currentRow = -1;
    speed = song.initialSpeed;
    tick = song.initialSpeed;
    jumpOrder = 0;
    breakRow = 0;
    currentOrder = 0;
    currentPatternIndex = song.OrderAt(0);
    currentPattern = PatternForOrder(song, currentPatternIndex);
    globalVolume = song.initialGlobalVolume;
    tempo = song.initialTempo == 0 ? kTempoForZero : song.initialTempo;
    driver->SetBpm(tempo);
    started.store(1);
}

void ItModule::Stop() {
    if (!started.load()) return;
    for (Voice& voice : voices) driver->VoiceFree(voice.driverVoice);
    started.store(0);
}

void ItModule::HandleTick() noexcept {
    if (!started.load()) return;
    if (speed != 0) {
        ++tick;
        if (tick >= speed) {
            tick = 0;
            ++currentRow;
            if (currentRow >= currentPattern->rowCount || jumpOrder != 0 || breakRow != 0) AdvanceOrder(*this);
            currentPattern->FetchRow(currentRow, rowCells);
        }
    }
    for (currentChannel = 0; currentChannel < kEngineVoiceCount; ++currentChannel)
        voices[currentChannel].UpdateActive();
    activeVoiceCount = 0;
    for (currentChannel = 0; currentChannel < kEngineVoiceCount; ++currentChannel)
        if (voices[currentChannel].active) ++activeVoiceCount;
    for (currentChannel = 0; currentChannel < kChannelCount; ++currentChannel) StepChannel();
    for (Voice& voice : voices) voice.UpdateVoice();
    driver->SetBpm(tempo);
}

void ItModule::StepChannel() {
    Channel& channel = channels[currentChannel];
    channel.cell = rowCells[currentChannel];
    channel.retriggered = channel.volumeOverridden = channel.pitchOverridden = channel.offsetGiven = 0;
    if (tick == 0) channel.ProcessRow();
    channel.ProcessEffects();
    if (channel.trigger) channel.BindTriggeredVoice(currentChannel);
    if (Voice* v = channel.voice) {
        v->channelVolume = channel.channelVolume;
        v->pan = channel.pan;
        v->volume = channel.volumeOverridden ? channel.volumeOverride : channel.volume;
        v->pitch = channel.pitchOverridden ? channel.pitchOverride : channel.pitch;
    }
    channel.OverrideNewNoteAction();
}

Voice* ItModule::FindFreeVoice() {
    Voice* quietest = nullptr;
    uint16_t quietestFade = kNoFadeVolume;
    for (Voice& v : voices) {
        if (v.driverVoice < 0) continue;
        if (!v.active) return &v;
        if (v.background && v.fadeVolume < quietestFade) {
            quietest = &v;
            quietestFade = v.fadeVolume;
        }
    }
    return quietest;
}

std::optional<SongPosition> ItModule::RowStartedThisTick() const {
    // A row is fetched exactly on the ticks that leave the counter at 0 while the song moves (speed not
    // 0); currentRow is still -1 on the one tick 0 that fetches nothing, the first at initial speed 255.
    if (tick != 0 || speed == 0 || currentRow < 0) return std::nullopt;
    return SongPosition{currentOrder, currentRow};
}
