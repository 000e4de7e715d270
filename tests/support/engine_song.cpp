/*
 * Builds the smallest song the engine can run, writes it out as file bytes and loads it back, so
 * that tests drive a parsed module and not one put together by hand.
 */
#include "support/engine_song.h"

#include "support/it_loading.h"

ItSong EngineSong(uint8_t speed) {
    ItSong song;
    song.useInstruments = true;
    song.speed = speed;
    song.instruments.push_back(ItInstrument{});
    ItSample sample;
    sample.data.assign(kEngineSampleFrames, 0x40);
    song.samples.push_back(sample);
    song.patterns.push_back(ItPattern{});
    return song;
}

ItCell NoteCell(int row, int channel, int note, int instrument) {
    // A column of -1 is absent: PackCells leaves it out of the cell's mask and writes no byte for
    // it.
    return ItCell{row, channel, note, instrument, -1, -1, -1};
}

ItCell CommandCell(int row, int channel, int command, int parameter) {
    return ItCell{row, channel, -1, -1, -1, command, parameter};
}

std::unique_ptr<ItModule> StartSong(RecordingDriver& driver, const ItSong& song, Playback playback) {
    std::unique_ptr<ItModule> module = LoadItModule(driver, BuildItFile(song), nullptr, nullptr, LoadOptions{}, playback);
    // A failed load returns here, before PlayStart touches the driver.
    if (!module) return nullptr;
    driver.PlayStart();
    module->Start();
    for (RecordedVoice& voice : driver.voices) voice.playing = 1;
    return module;
}

void RunTicks(ItModule& module, int count) {
    for (int i = 0; i < count; ++i) module.HandleTick();
}
