#include <cstdint>

#include "drivers/driver.h"
#include "loaders/it_module.h"

namespace {

constexpr uint8_t kPanByteNoVoice = 160;
// The order advance skips at most a whole list of markers: a list of nothing but 254 must not hang.
constexpr int kMaxOrderSteps = 256;
// A header tempo of 0 gives the driver no tick length; 125, the tracker's default tempo, is the most
// likely meaning of a tempo the file leaves empty.
constexpr uint8_t kTempoForZero = 125;

Pattern MakeEmptyPattern() {
    Pattern pattern;
    pattern.rowCount = 64;
    return pattern;
}

const Pattern emptyPattern = MakeEmptyPattern();

// What an order entry plays: markers and numbers that name no pattern of the song play an empty
// 64-row pattern, so a song whose list is empty or broken stays silent instead of reading outside.
const Pattern* PatternForOrder(const ItModule& module, uint8_t entry) {
    const Pattern* pattern = entry < ORDER_SKIP ? module.PatternAt(entry) : nullptr;
    return pattern != nullptr ? pattern : &emptyPattern;
}

// Moves to the order entry that a finished pattern, a jump or a break asks for, and to its row.
void AdvanceOrder(ItModule& m) {
    if (m.jumpOrder != 0) {
        // Requests are target + 1: a target that is an entry of the list (the last one included) is
        // honoured, one beyond the list goes to order 0.
        m.currentOrder = m.jumpOrder <= m.ordNum ? static_cast<uint8_t>(m.jumpOrder - 1) : 0;
        m.jumpOrder = 0;
    } else {
        ++m.currentOrder;
    }
    for (int steps = 0; steps < kMaxOrderSteps && m.OrderAt(m.currentOrder) == ORDER_SKIP; ++steps) ++m.currentOrder;
    // OrderAt gives ORDER_END past the list, so a list without its end marker wraps the same way.
    if (m.OrderAt(m.currentOrder) == ORDER_END) m.currentOrder = 0;
    m.currentPatternIndex = m.OrderAt(m.currentOrder);
    m.currentPattern = PatternForOrder(m, m.currentPatternIndex);
    if (m.breakRow != 0) {
        // Likewise a break to any row of the new pattern, its last row included; beyond it, row 0.
        m.currentRow = m.breakRow <= m.currentPattern->rowCount ? m.breakRow - 1 : 0;
        m.breakRow = 0;
    } else {
        m.currentRow = 0;
    }
}

}  // namespace

void ItModule::Start() {
    if (started.load()) return;
    for (int i = 0; i < kVoiceCount; ++i) {
        voices[i].Reset(this);
        voices[i].driverVoice = initialChannelPan[i] == kPanByteNoVoice ? -1 : driver->VoiceAlloc();
        channels[i].Reset(this, initialChannelVolume[i], initialChannelPan[i]);
    }
    currentRow = -1;
    speed = initialSpeed;
    tick = initialSpeed;
    jumpOrder = 0;
    breakRow = 0;
    currentOrder = 0;
    currentPatternIndex = OrderAt(0);
    currentPattern = PatternForOrder(*this, currentPatternIndex);
    globalVolume = initialGlobalVolume;
    tempo = initialTempo == 0 ? kTempoForZero : initialTempo;
    driver->SetBpm(tempo);
    started.store(1);
}

void ItModule::Stop() {
    if (!started.load()) return;
    for (Voice& voice : voices) driver->VoiceFree(voice.driverVoice);
    started.store(0);
}

void ItModule::HandleTick() {
    // Runs on the audio thread inside the mixer's refill: no allocation, no locks, no I/O, nothing
    // raised; the work is fixed by the 64 channels and 64 voices, whatever the song holds.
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
    for (currentChannel = 0; currentChannel < kVoiceCount; ++currentChannel) voices[currentChannel].UpdateActive();
    activeVoiceCount = 0;
    for (currentChannel = 0; currentChannel < kVoiceCount; ++currentChannel)
        if (voices[currentChannel].active) ++activeVoiceCount;
    for (currentChannel = 0; currentChannel < kChannelCount; ++currentChannel) StepChannel();
    for (Voice& voice : voices) voice.UpdateVoice();
    driver->SetBpm(tempo);
}
