#pragma once

#include <cstdint>

class Envelope;

// Walks a pre-rendered envelope one tick at a time.
struct EnvelopeCursor {
    static constexpr uint8_t ENDED = 0x80;

    void Begin(const Envelope& envelope);
    // After Begin: goes on from `from`, a position of the same envelope, as far as its last tick.
    void GoOnFrom(uint16_t from);
    void Advance(int32_t held);
    // position while the envelope is on, else 0xFFFF.
    uint16_t Position() const;
    bool Ended() const { return (flags & ENDED) != 0; }

    uint16_t endTick = 0;
    uint16_t loopBeginTick = 0;
    uint16_t loopEndTick = 0;
    uint16_t sustainBeginTick = 0;
    uint16_t sustainEndTick = 0;
    uint16_t position = 0;
    uint8_t flags = 0;
};

// Position() of an envelope that is off.
constexpr uint16_t kEnvelopeOff = 0xFFFF;
