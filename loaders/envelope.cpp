#include "loaders/envelope.h"

#include <algorithm>

#include "io/qinput.h"
#include "loaders/load_limits.h"
#include "loaders/record_reading.h"

namespace {

// Envelope record: six bytes of flags, count and node indices, 25 nodes of value (1 byte) and tick
// (2 bytes), one reserved byte.
constexpr int kEnvelopeReservedBytes = 1;

// A file may give any node count and tick. Clamped here so that everything after loading can index
// the table freely: at most 25 nodes; an envelope that is on without any node is switched off (there is
// nothing to render); ticks at most kMaxEnvelopeTick. Loop and sustain node indices are kept as read:
// the envelope cursor guards the ones that name no stored node.
void MakeSafe(Envelope& envelope) {
    envelope.nodeCount = std::min<uint8_t>(envelope.nodeCount, kEnvelopeNodeCount);
    if (envelope.nodeCount == 0) envelope.flags &= static_cast<uint8_t>(~ENVELOPE_ON);
    for (EnvelopeNode& node : envelope.nodes) node.tick = std::min(node.tick, kMaxEnvelopeTick);
}

// Renders one value per tick from 0 to the last node's tick by linear interpolation between nodes;
// widen turns a node's stored byte into its value.
template <typename Element, typename Widen>
void RenderTable(const Envelope& envelope, std::vector<Element>& table, Widen widen) {
    table.clear();
    if (!(envelope.flags & ENVELOPE_ON) || envelope.nodeCount == 0) return;
    const int32_t nodeCount = std::min<int32_t>(envelope.nodeCount, kEnvelopeNodeCount);
    const int32_t length = envelope.nodes[nodeCount - 1].tick + 1;
    table.resize(static_cast<size_t>(length));
    int32_t k = 0;
    for (int32_t i = 0; i < length; ++i) {
        // k stays below nodeCount - 1 until the last tick, so node k + 1 is always one of the 25.
        const EnvelopeNode& from = envelope.nodes[k];
        const EnvelopeNode& to = envelope.nodes[std::min(k + 1, kEnvelopeNodeCount - 1)];
        const int32_t t0 = from.tick;
        const int32_t t1 = to.tick;
        const int32_t y0 = widen(from.value);
        const int32_t y1 = widen(to.value);
        const int32_t value = t0 == t1 ? y0 : y0 + ((y1 - y0) * (i - t0)) / (t1 - t0);
        table[static_cast<size_t>(i)] = static_cast<Element>(value);
        if (i == t1) ++k;
    }
}

template <typename Element>
int32_t TableValue(const std::vector<Element>& table, uint32_t position) {
    if (table.empty()) return 0;
    return table[std::min<size_t>(position, table.size() - 1)];
}

}  // namespace

void Envelope::Load(QINPUT& stream) {
    flags = ReadU8(stream);
    nodeCount = ReadU8(stream);
    loopBegin = ReadU8(stream);
    loopEnd = ReadU8(stream);
    sustainBegin = ReadU8(stream);
    sustainEnd = ReadU8(stream);
    for (EnvelopeNode& node : nodes) {
        node.value = ReadU8(stream);
        node.tick = stream.ReadWord();
    }
    for (int i = 0; i < kEnvelopeReservedBytes; ++i) stream.ReadByte();
    MakeSafe(*this);
    Render();
}

void VolumeEnvelope::Render() {
    RenderTable(*this, table, [](uint8_t value) { return int32_t(value); });
}

void PanningEnvelope::Render() {
    RenderTable(*this, table, [](uint8_t value) { return int32_t(static_cast<int8_t>(value)); });
}

void PitchEnvelope::Render() {
    RenderTable(*this, table, [](uint8_t value) { return int32_t(static_cast<int8_t>(value)) * 8; });
}

int32_t VolumeEnvelope::ValueAt(uint32_t position) const { return TableValue(table, position); }
int32_t PanningEnvelope::ValueAt(uint32_t position) const { return TableValue(table, position); }
int32_t PitchEnvelope::ValueAt(uint32_t position) const { return TableValue(table, position); }
