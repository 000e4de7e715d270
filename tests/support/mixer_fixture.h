#pragma once

// Helpers for tests of the sample store and the mixer: a stream over bytes in memory that records the
// size of every block read, and an offline mixer with what the tests read and change of it.

#include <cstdint>
#include <vector>

#include "drivers/mixer_view.h"
#include "drivers/offline_driver.h"
#include "io/qinput.h"

// Little-endian bytes in memory; a read past the end gives 0 for the missing bytes.
class ByteStream final : public QINPUT {
public:
    explicit ByteStream(std::vector<uint8_t> bytesIn);

    int Eof() override;
    int Seek(int32_t offset, int origin) override;
    int ReadByte() override;
    int ReadBlock(void* buffer, uint32_t count) override;
    int64_t Tell() override;

    std::vector<uint32_t> blockReads;  // byte count of every ReadBlock, in order

private:
    std::vector<uint8_t> bytes;
    size_t position = 0;
};

// An offline mixer as the tests set it up.
class TestMixer : public OfflineDriver {
public:
    // Init, then the given pool size, format and sound, then PlayStart.
    explicit TestMixer(uint16_t poolSize = 1, uint16_t format = OUTPUT_16BIT | OUTPUT_STEREO,
                       IntegerLoop loop = IntegerLoop::Fast, const Sound& sound = Sound{});

    MixerView Inspect() const { return MixerView(*this); }
    const MixerVoice& Voice(int32_t slot) const { return Inspect().Voice(slot); }
    // Changes a voice's record as no Driver operation would: change(record), through Save and Restore.
    template <class Change>
    void ChangeVoice(int32_t slot, Change change) {
        MixerState state = Save();
        change(state.playback.voices[slot]);
        Restore(state);
    }

    // Stores signed 8-bit frames as they are; the slot's handle.
    int32_t Store(const std::vector<int8_t>& frames, uint32_t loopBegin = 0, uint32_t loopEnd = 0,
                  uint16_t format = SAMPLE_SIGNED);
    // Renders 16-bit stereo frames through MixBytes; interleaved left, right.
    std::vector<int16_t> RenderStereo(int32_t frames);
    // The left samples of RenderStereo divided by 256: with one voice at volume 255 and panning 0 these
    // are the stored values read.
    std::vector<int32_t> RenderStoredValues(int32_t frames);
};

// A sample of length frames whose frame i holds i - 100 (distinct for frames 0..227), wrapping past.
std::vector<int8_t> RampFrames(uint32_t length);
