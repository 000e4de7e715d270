#include "player/envelope_cursor.h"

#include <algorithm>

#include "loaders/envelope.h"

namespace {

// Loop and sustain indices name any of the 25 stored nodes, in use or not, as the file gives them; an
// index past the record, which names no node at all, is taken as the last stored node.
uint16_t NodeTick(const Envelope& envelope, uint8_t node) {
    return envelope.nodes[std::min<int>(node, kEnvelopeNodeCount - 1)].tick;
}

}  // namespace

void EnvelopeCursor::Begin(const Envelope& envelope) {
    flags = envelope.flags;
    if (flags & ENVELOPE_ON) endTick = NodeTick(envelope, static_cast<uint8_t>(envelope.nodeCount - 1));
    if (flags & ENVELOPE_LOOP) {
        loopBeginTick = NodeTick(envelope, envelope.loopBegin);
        loopEndTick = NodeTick(envelope, envelope.loopEnd);
    }
    if (flags & ENVELOPE_SUSTAIN) {
        sustainBeginTick = NodeTick(envelope, envelope.sustainBegin);
        sustainEndTick = NodeTick(envelope, envelope.sustainEnd);
    }
    position = 0;
}

void EnvelopeCursor::GoOnFrom(uint16_t from) {
    if (flags & ENVELOPE_ON) position = std::min(from, endTick);
}

void EnvelopeCursor::Advance(int32_t held) {
    if (!(flags & ENVELOPE_ON)) return;
    ++position;
    if (held && (flags & ENVELOPE_SUSTAIN)) {
        if (position > sustainEndTick) position = sustainBeginTick;
    } else if ((flags & ENVELOPE_LOOP) && position > loopEndTick) {
        position = loopBeginTick;
    }
    if (position > endTick) {
        position = endTick;
        flags |= ENDED;
    }
}

uint16_t EnvelopeCursor::Position() const { return (flags & ENVELOPE_ON) ? position : kEnvelopeOff; }
