#pragma once

// Songs for the engine's tests: instrument mode, one instrument that plays sample 1 on every note,
// one 64-frame sample, one 64-row pattern and the order list 0, 255. Played on a RecordingDriver whose
// voices report that they keep sounding, so only the engine ends notes.

#include <memory>

#include "player/it_module.h"
#include "support/it_writer.h"
#include "support/recording_driver.h"

constexpr int kEngineSampleFrames = 64;

ItSong EngineSong(uint8_t speed = 1);

// A cell with a note and an instrument (instrument -1: none).
ItCell NoteCell(int row, int channel, int note, int instrument = 1);
// A cell with an effect command only.
ItCell CommandCell(int row, int channel, int command, int parameter);

// Loads the song to be played by the rules of `playback`, starts the driver and the module, and makes
// every driver voice report playing. Null when the song does not load.
std::unique_ptr<ItModule> StartSong(RecordingDriver& driver, const ItSong& song,
                                    Playback playback = Playback::Player);

void RunTicks(ItModule& module, int count);
