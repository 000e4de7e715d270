/*
 * Answers the driver calls from two fixed tables, one of voice records and one of sample slots,
 * and notes what it was asked so that a test can compare it afterwards. The calls that take a
 * voice handle find their record through Voice(), and an invalid handle changes no record. A
 * record outlives VoiceFree and is wiped only when VoiceAlloc hands that voice out again, so a
 * test can still read a finished note.
 */
#include "support/recording_driver.h"

#include <algorithm>

#include "io/qinput.h"

RecordingDriver::RecordingDriver(uint16_t voicesIn) : voices(voicesIn), sampleStored(kSampleSlotCount, false) {
    mixRate = 44100;
    outputFormat = OUTPUT_16BIT | OUTPUT_STEREO;
    voiceCount = voicesIn;
}

void RecordingDriver::PlayStart() {
    ++playStartCount;
    // Only the allocation marks go; stored samples and the values recorded per voice stay.
    for (RecordedVoice& voice : voices) voice.allocated = false;
}

int32_t RecordingDriver::SampleLoad(QINPUT& stream, uint32_t length, uint32_t loopBegin, uint32_t loopEnd,
                                    uint16_t format) {
    RecordedSampleLoad load;
    load.length = length;
    load.loopBegin = loopBegin;
    load.loopEnd = loopEnd;
    load.format = format;
    // Has to come before the read below, which moves the stream.
    load.streamPosition = stream.Tell();
    if (StoredSampleCount() < sampleSlotLimit) {
        const auto free = std::find(sampleStored.begin(), sampleStored.end(), false);
        // Matters when a test sets sampleSlotLimit above the table's size: with no free slot the
        // handle stays -1, and the load is still recorded.
        if (free != sampleStored.end()) {
            *free = true;
            load.handle = static_cast<int32_t>(free - sampleStored.begin());
        }
    }
    if (readSampleData && load.handle >= 0) {
        const uint32_t frameBytes = (format & SAMPLE_16BIT) ? 2 : 1;
        // Multiplied in 64 bits because 0x80000000 frames of 16 bits would wrap to 0 in 32. A
        // 16-bit sample of 20 frames gives 40 bytes; one of 40 frames gives 80, cut to 64.
        const uint64_t wanted = std::min<uint64_t>(uint64_t(length) * frameBytes, kRecordedSampleBytes);
        load.firstBytes.resize(static_cast<size_t>(wanted));
        stream.ReadBlock(load.firstBytes.data(), static_cast<uint32_t>(wanted));
    }
    sampleLoads.push_back(load);
    return load.handle;
}

void RecordingDriver::SampleUnload(int32_t handle) {
    // The -1 of a refused load leaves no trace; other handles are logged even when their slot is
    // already empty.
    if (handle < 0) return;
    sampleUnloads.push_back(handle);
    if (handle < kSampleSlotCount) sampleStored[handle] = false;
}

int32_t RecordingDriver::StoredSampleCount() const {
    return static_cast<int32_t>(std::count(sampleStored.begin(), sampleStored.end(), true));
}

void RecordingDriver::SetBpm(uint8_t bpmIn) {
    bpm = bpmIn;
    ++setBpmCount;
}

RecordedVoice* RecordingDriver::Voice(int32_t voice) {
    // A negative handle, such as the -1 of a failed VoiceAlloc, is passed over uncounted; with 32
    // voices, 32 is the first that counts as bad.
    if (voice < 0) return nullptr;
    if (voice >= static_cast<int32_t>(voices.size())) {
        ++badVoiceHandleCount;
        return nullptr;
    }
    return &voices[voice];
}

int32_t RecordingDriver::VoiceAlloc() {
    for (size_t i = 0; i < voices.size(); ++i) {
        if (!voices[i].allocated) {
            // Resets playing too, so a test has to set it after this call.
            voices[i] = RecordedVoice{};
            voices[i].allocated = true;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void RecordingDriver::VoiceFree(int32_t voice) {
    if (RecordedVoice* v = Voice(voice)) v->allocated = false;
}

void RecordingDriver::VoiceSetVolume(int32_t voice, int32_t volume) {
    if (RecordedVoice* v = Voice(voice)) v->volume = volume;
}

void RecordingDriver::VoiceSetPanning(int32_t voice, int32_t panning) {
    if (RecordedVoice* v = Voice(voice)) v->panning = panning;
}

void RecordingDriver::VoiceSetFrequency(int32_t voice, uint32_t frequency) {
    if (RecordedVoice* v = Voice(voice)) v->frequency = frequency;
}

void RecordingDriver::VoicePlay(int32_t voice, int32_t sampleHandle, uint32_t start, uint32_t length,
                                uint32_t loopBegin, uint32_t loopEnd, uint32_t sustainBegin, uint32_t sustainEnd,
                                uint16_t format) {
    RecordedVoice* v = Voice(voice);
    if (v == nullptr) return;
    v->lastPlay = {sampleHandle, start, length, loopBegin, loopEnd, sustainBegin, sustainEnd, format};
    ++v->playCount;
    // Like the mixer: a start at or past the end changes nothing; otherwise the key goes on.
    if (start < length) VoiceKeyOn(voice);
}

void RecordingDriver::VoiceStop(int32_t voice) {
    if (RecordedVoice* v = Voice(voice)) ++v->stopCount;
}

int RecordingDriver::VoiceIsPlaying(int32_t voice) {
    const RecordedVoice* v = Voice(voice);
    return v ? v->playing : 0;
}

void RecordingDriver::VoiceKeyOn(int32_t voice) {
    if (RecordedVoice* v = Voice(voice)) {
        ++v->keyOnCount;
        v->keyHeld = true;
    }
}

void RecordingDriver::VoiceSetSurround(int32_t voice, bool surround) {
    if (RecordedVoice* v = Voice(voice)) v->surround = surround;
}

void RecordingDriver::VoiceKeyOff(int32_t voice) {
    if (RecordedVoice* v = Voice(voice)) {
        ++v->keyOffCount;
        v->keyHeld = false;
    }
}
