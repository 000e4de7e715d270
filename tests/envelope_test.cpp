/*
 * Builds envelope records in memory, loads them into volume, panning and pitch envelopes, and
 * checks the table of one value per tick that loading leaves behind. Nodes are (value, tick)
 * pairs. A switched-on envelope with nodes gets a table running from tick 0 to the last node's
 * tick, so its length is that tick plus one. The first tests cover interpolation, signedness and
 * scaling; the later ones feed counts, ticks and lengths that a well-formed record would not hold.
 */
#include <gtest/gtest.h>

#include <vector>

#include "loaders/envelope.h"
#include "loaders/load_limits.h"
#include "support/it_writer.h"

namespace {

// Kind must be named by the caller, since no argument reveals it. The position check holds
// whatever the flags or node count say: a load that stopped early would leave the stream inside
// the record.
template <typename Kind>
Kind LoadEnvelope(const ItEnvelope& record) {
    MemoryStream memory(BuildEnvelopeRecord(record));
    Kind envelope;
    envelope.Load(memory.Stream());
    EXPECT_EQ(memory.Stream().Tell(), int64_t(kEnvelopeRecordBytes)) << "the record is 82 bytes";
    return envelope;
}

template <typename Kind>
std::vector<int32_t> Values(const Kind& envelope) {
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < envelope.TableLength(); ++i) values.push_back(envelope.ValueAt(i));
    return values;
}

// The node count is left unset, so the written record counts the nodes given; tests that need a
// false count set nodeCount afterwards.
ItEnvelope On(std::vector<ItEnvelopeNode> nodes) {
    ItEnvelope envelope;
    envelope.flags = ENVELOPE_ON;
    envelope.nodes = std::move(nodes);
    return envelope;
}

// A negative constant in a braced node would be a narrowing error, hence the cast: -32 becomes
// 0xE0.
uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

}  // namespace

TEST(EnvelopeTest, VolumeSegmentsTruncateTowardZero) {
    // The change is truncated, not the result: at tick 1, -64 / 3 gives -21 and so 43, where
    // truncating 42.67 would give 42.
    EXPECT_EQ(Values(LoadEnvelope<VolumeEnvelope>(On({{64, 0}, {0, 3}}))), (std::vector<int32_t>{64, 43, 22, 0}));
    EXPECT_EQ(Values(LoadEnvelope<VolumeEnvelope>(On({{0, 0}, {64, 3}}))), (std::vector<int32_t>{0, 21, 42, 64}));
}

TEST(EnvelopeTest, SingleNodeAtTickZeroGivesOneElement) {
    EXPECT_EQ(Values(LoadEnvelope<VolumeEnvelope>(On({{40, 0}}))), (std::vector<int32_t>{40}));
}

TEST(EnvelopeTest, EnvelopeThatIsOffHasNoTable) {
    ItEnvelope record = On({{64, 0}, {0, 10}});
    // The nodes are valid and other flags are set, so the missing ENVELOPE_ON alone leaves the
    // table empty; ValueAt then answers 0 for any index.
    record.flags = ENVELOPE_LOOP | ENVELOPE_SUSTAIN;
    const VolumeEnvelope envelope = LoadEnvelope<VolumeEnvelope>(record);
    EXPECT_EQ(envelope.TableLength(), 0u);
    EXPECT_EQ(envelope.ValueAt(0), 0);
    EXPECT_EQ(envelope.ValueAt(5), 0);
}

TEST(EnvelopeTest, PanningValuesAreSigned) {
    const PanningEnvelope envelope = LoadEnvelope<PanningEnvelope>(On({{0xE0, 0}, {32, 4}}));
    EXPECT_EQ(Values(envelope), (std::vector<int32_t>{-32, -16, 0, 16, 32}));
}

TEST(EnvelopeTest, PitchValuesAreSignedTimesEightInSixteenBits) {
    // Scaled by eight, -32 becomes -256, which no longer fits in eight bits.
    const PitchEnvelope envelope = LoadEnvelope<PitchEnvelope>(On({{Byte(-32), 0}, {32, 2}}));
    EXPECT_EQ(Values(envelope), (std::vector<int32_t>{-256, 0, 256}));
    EXPECT_EQ(envelope.table[0], int16_t(-256));
}

TEST(EnvelopeTest, TwoNodesOnOneTickFreezeTheFirstValue) {
    const VolumeEnvelope envelope = LoadEnvelope<VolumeEnvelope>(On({{0, 0}, {64, 10}, {32, 10}, {0, 20}}));
    ASSERT_EQ(envelope.TableLength(), 21u);
    // Multiplying comes before dividing: tick 5 gives 32, where adding a truncated step of 6 would
    // give 30.
    for (uint32_t i = 0; i <= 10; ++i) EXPECT_EQ(envelope.ValueAt(i), int32_t(64 * i / 10)) << "tick " << i;
    // The zero-length segment ends interpolation: neither 32 nor the final 0 appears, though the
    // last node still sets the length.
    for (uint32_t i = 11; i <= 20; ++i) EXPECT_EQ(envelope.ValueAt(i), 64) << "tick " << i;
}

TEST(EnvelopeTest, ValueAtClampsToTheLastEntry) {
    const VolumeEnvelope envelope = LoadEnvelope<VolumeEnvelope>(On({{64, 0}, {0, 3}}));
    EXPECT_EQ(envelope.ValueAt(3), 0);
    EXPECT_EQ(envelope.ValueAt(4), 0);
    EXPECT_EQ(envelope.ValueAt(0xFFFFFFFFu), 0);
    // The falling envelope ends at 0, which an out-of-range default would also give; ending at 64
    // proves that the last entry is repeated.
    const VolumeEnvelope rising = LoadEnvelope<VolumeEnvelope>(On({{0, 0}, {64, 3}}));
    EXPECT_EQ(rising.ValueAt(1000), 64);
}

TEST(EnvelopeTest, FieldsAreKeptAsRead) {
    ItEnvelope record = On({{10, 0}, {20, 5}, {30, 9}});
    record.flags = ENVELOPE_ON | ENVELOPE_LOOP | ENVELOPE_SUSTAIN | 0x80;
    // Node indices are kept whatever they name: a node not in use, or none of the 25.
    record.loopBegin = 1;
    record.loopEnd = 5;
    record.sustainBegin = 0;
    record.sustainEnd = 255;
    const VolumeEnvelope envelope = LoadEnvelope<VolumeEnvelope>(record);
    EXPECT_EQ(envelope.flags, record.flags);
    EXPECT_EQ(envelope.nodeCount, 3);
    EXPECT_EQ(envelope.loopBegin, 1);
    EXPECT_EQ(envelope.loopEnd, 5);
    EXPECT_EQ(envelope.sustainBegin, 0);
    EXPECT_EQ(envelope.sustainEnd, 255);
    EXPECT_EQ(envelope.nodes[1].value, 20);
    EXPECT_EQ(envelope.nodes[2].tick, 9);
}

// Hostile records: whatever they claim, every position 0..tick of the last node in use must be readable
// afterwards.
TEST(EnvelopeTest, OnWithoutNodesIsSwitchedOff) {
    // The nodes stay in the record, so only the zero count can switch the envelope off.
    ItEnvelope record = On({{64, 0}, {0, 3}});
    record.nodeCount = 0;
    const VolumeEnvelope envelope = LoadEnvelope<VolumeEnvelope>(record);
    EXPECT_EQ(envelope.flags & ENVELOPE_ON, 0);
    EXPECT_EQ(envelope.TableLength(), 0u);
}

TEST(EnvelopeTest, NodeCountAbove25IsClamped) {
    std::vector<ItEnvelopeNode> nodes;
    for (uint16_t i = 0; i < 25; ++i) nodes.push_back({static_cast<uint8_t>(i), static_cast<uint16_t>(i * 2)});
    ItEnvelope record = On(nodes);
    record.nodeCount = 200;
    const VolumeEnvelope envelope = LoadEnvelope<VolumeEnvelope>(record);
    EXPECT_EQ(envelope.nodeCount, 25);
    ASSERT_EQ(envelope.TableLength(), 49u);
    EXPECT_EQ(envelope.ValueAt(48), 24);
    // Tick 47 lies halfway between 23 at tick 46 and 24 at tick 48; 23.5 truncates to 23.
    EXPECT_EQ(envelope.ValueAt(47), 23);
}

TEST(EnvelopeTest, TicksFromTheLimitUpAreClamped) {
    const PitchEnvelope envelope = LoadEnvelope<PitchEnvelope>(On({{0, 0}, {16, 65535}}));
    EXPECT_EQ(envelope.nodes[1].tick, kMaxEnvelopeTick);
    ASSERT_EQ(envelope.TableLength(), uint32_t(kMaxEnvelopeTick) + 1);
    // The tick is clamped before interpolation, so the full 16 * 8 = 128 is reached at the limit,
    // and half of it midway.
    EXPECT_EQ(envelope.ValueAt(kMaxEnvelopeTick), 128);
    EXPECT_EQ(envelope.ValueAt(kMaxEnvelopeTick / 2), 64);
}

TEST(EnvelopeTest, FallingTicksStayInsideTheTable) {
    // The last node's tick lies before the others: the table still spans 0..that tick.
    const VolumeEnvelope envelope = LoadEnvelope<VolumeEnvelope>(On({{0, 0}, {64, 10}, {32, 5}}));
    ASSERT_EQ(envelope.TableLength(), 6u);
    // The rise towards tick 10 is cut at tick 5, where 64 * 5 / 10 equals the last node's 32.
    EXPECT_EQ(Values(envelope), (std::vector<int32_t>{0, 6, 12, 19, 25, 32}));
}

// LoadEnvelope would not do here, as it writes a whole record and expects all 82 bytes to be
// consumed.
TEST(EnvelopeTest, ShortRecordReadsAsWhatTheStreamYields) {
    // A record cut after its flags: count 255 (read past the end) is clamped, nothing is read outside.
    MemoryStream memory({ENVELOPE_ON});
    VolumeEnvelope envelope;
    envelope.Load(memory.Stream());
    EXPECT_LE(envelope.nodeCount, 25);
    EXPECT_LE(envelope.TableLength(), uint32_t(kMaxEnvelopeTick) + 1);
}
