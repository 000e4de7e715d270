#pragma once

#include <cstdint>
#include <vector>

#include "loaders/it_format.h"

class QINPUT;

struct EnvelopeNode {
    uint8_t value;  // unsigned for volume, signed for panning and pitch
    uint16_t tick;
};

// An instrument envelope, rendered at load time into one value per tick (table) so that playback only
// looks values up. The three kinds differ in how node values widen and in the table's element type.
class Envelope {
public:
    virtual ~Envelope() = default;

    // Reads the 82-byte record at the stream's position, clamps what a file may give out of range
    // (node count, ticks; see envelope.cpp), then renders.
    void Load(QINPUT& stream);
    // Builds the table when the envelope is on.
    virtual void Render() = 0;
    // The rendered value at a tick position, clamped to the table's last entry; 0 without a table.
    virtual int32_t ValueAt(uint32_t position) const = 0;
    // Number of rendered ticks (0 when there is no table).
    virtual uint32_t TableLength() const = 0;

    uint8_t flags = 0;
    uint8_t nodeCount = 0;
    uint8_t loopBegin = 0;
    uint8_t loopEnd = 0;
    uint8_t sustainBegin = 0;
    uint8_t sustainEnd = 0;
    EnvelopeNode nodes[kEnvelopeNodeCount] = {};
};

class VolumeEnvelope : public Envelope {
public:
    void Render() override;
    int32_t ValueAt(uint32_t position) const override;
    uint32_t TableLength() const override { return static_cast<uint32_t>(table.size()); }
    std::vector<uint8_t> table;
};

class PanningEnvelope : public Envelope {
public:
    void Render() override;
    int32_t ValueAt(uint32_t position) const override;
    uint32_t TableLength() const override { return static_cast<uint32_t>(table.size()); }
    std::vector<int8_t> table;
};

class PitchEnvelope : public Envelope {
public:
    void Render() override;
    int32_t ValueAt(uint32_t position) const override;
    uint32_t TableLength() const override { return static_cast<uint32_t>(table.size()); }
    std::vector<int16_t> table;
};
