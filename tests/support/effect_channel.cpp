/*
 * Loads and starts a one-sample song, copies its playback state and works on that copy alone. Each
 * tick hands channel 0 to ProcessEffects with the copied sequencer, voices and random state, so
 * what one tick changes the next one sees.
 */
#include "support/effect_channel.h"

#include <stdexcept>

#include "loaders/midi_macros.h"
#include "player/effects.h"
#include "player/it_module.h"
#include "support/it_loading.h"
#include "support/it_writer.h"

namespace {

const MidiMacros kMacros = DefaultMidiMacros();

}  // namespace

EffectChannel::EffectChannel() {
    ItSong song;
    ItSample sample;
    sample.data.assign(64, 0x40);
    song.samples.push_back(sample);
    song.patterns.push_back(ItPattern{});
    RecordingDriver driver;
    const std::unique_ptr<ItModule> module = LoadItModule(driver, BuildItFile(song));
    if (!module) throw std::runtime_error("the effect fixture's song did not load");
    driver.PlayStart();
    module->Start();
    // Taken as a copy because the module and the driver are locals, destroyed when this
    // constructor returns.
    state = module->State();
}

void EffectChannel::SetCell(const EffectCell& cell) {
    PatternCell& target = Get().cell;
    // Clears the previous cell first, so that an absent field keeps neither its mask bit nor an
    // old value.
    target = PatternCell{};
    if (cell.volumeColumn >= 0) {
        target.mask |= CELL_VOLUME;
        target.volumeColumn = static_cast<uint8_t>(cell.volumeColumn);
    }
    if (cell.command >= 0) {
        target.mask |= CELL_COMMAND;
        target.command = static_cast<uint8_t>(cell.command);
        target.parameter = static_cast<uint8_t>(cell.parameter);
    }
}

void EffectChannel::RunTick(uint8_t tick) {
    Channel& channel = Get();
    channel.retriggered = 0;
    channel.volumeOverridden = 0;
    channel.pitchOverridden = 0;
    channel.offsetGiven = 0;
    state.sequencer.tick = tick;
    ProcessEffects(channel,
                   EffectTargets{state.sequencer, state.voices, state.random, rules, PitchSlides{false, 0}, 0, 0, tick == 0,
                                 kMacros});
}

// The speed only counts the ticks run here and is not written to the sequencer; 0 places the cell
// and runs none.
void EffectChannel::RunRow(const EffectCell& cell, uint8_t speed) {
    SetCell(cell);
    for (uint8_t tick = 0; tick < speed; ++tick) RunTick(tick);
}
