/*
 * Tests the IT loader from the signature check through the header to the records that a load
 * leaves in the module. Songs are described as ItSong values, turned into file bytes by
 * BuildItFile, in some cases cut or padded afterwards, and loaded against a RecordingDriver. A
 * load yields a module, a printed summary and a failure text, and the tests compare these with
 * exact values. Flawed files and song names are tables of parameterized cases, while the other
 * tests each build their song in place. Many cases rest on one rule of the stream: past its end it
 * yields zeros, so a wild offset shows up through the value read there.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/quovel_exception.h"
#include "player/it_loader.h"
#include "support/case_name.h"
#include "support/it_loading.h"
#include "support/it_writer.h"
#include "support/recording_driver.h"

namespace {

// A literal passed here becomes a std::string first and so ends at its first zero byte; to keep
// zeros, pass a string built with an explicit length.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The labels are padded with spaces to 21 characters, which puts each colon at index 21. The
// loader's output is compared with this text as a whole, so a changed space or line end breaks the
// tests.
std::string Summary(const std::string& name, int ordNum, int insNum, int smpNum) {
    return "Songname             : " + name + "\n" + "Ordnum               : " + std::to_string(ordNum) + "\n" +
           "Insnum               : " + std::to_string(insNum) + "\n" + "Smpnum               : " +
           std::to_string(smpNum) + "\n";
}

// A song of one instrument, one sample and one pattern, all well-formed.
ItSong SmallSong() {
    // Many failure cases start from this song and break one thing in it, so the message they get
    // can be traced to that flaw. It must therefore keep loading cleanly.
    ItSong song;
    song.useInstruments = true;
    song.instruments.resize(1);
    ItSample sample;
    sample.data.assign(32, 0x40);
    song.samples.push_back(sample);
    ItPattern pattern;
    pattern.cells = {{0, 0, 60, 1}};
    song.patterns.push_back(pattern);
    return song;
}

}  // namespace

TEST(ItTestTest, AcceptsTheThreeSignatures) {
    for (const char* signature : {"IMPM", "IMPI", "ziRC"}) {
        MemoryStream memory(Bytes(std::string(signature) + "rest of file"));
        // Set to the wrong value first, so the check below proves that ItTest itself switches the
        // stream to little-endian.
        memory.Stream().littleEndian = 0;
        EXPECT_EQ(ItTest(memory.Stream()), 1) << signature;
        EXPECT_EQ(memory.Stream().littleEndian, 1);
        // More text follows the signature, so position 4 shows that the test read just those four
        // bytes.
        EXPECT_EQ(memory.Stream().Tell(), 4);
    }
    // Refused are another four-letter mark, the right letters in lower case, and a file one byte
    // too short to hold a signature.
    for (const std::string& other : {std::string("IMPS...."), std::string("impm...."), std::string("IMP")}) {
        MemoryStream memory(Bytes(other));
        EXPECT_EQ(ItTest(memory.Stream()), 0) << other;
    }
    MemoryStream exactlyFour(Bytes("IMPM"));
    EXPECT_EQ(ItTest(exactlyFour.Stream()), 1) << "a read ending on the last byte is not past the end";
}

TEST(ItTestTest, TheEntryHoldsTheLoader) {
    EXPECT_EQ(itLoaderEntry.reserved1, nullptr);
    EXPECT_EQ(itLoaderEntry.Test, &ItTest);
    // The cast fixes which signature of ItLoad is meant, since a template argument like the one of
    // EXPECT_EQ cannot choose among overloads.
    EXPECT_EQ(itLoaderEntry.Load, static_cast<Module* (*)(Driver&, QINPUT&)>(&ItLoad));
}

struct FailureCase {
    const char* name;  // the flaw the fixture shows
    // A plain function pointer, so the lambdas in the table must capture nothing. The bytes are
    // built when the case runs, not when the table is set up.
    std::vector<uint8_t> (*build)();
    // Compared with the raised text as a whole, so spelling and punctuation must match the
    // loader's.
    const char* message;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class LoaderFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(LoaderFailureTest, RaisesItsMessageAndLeavesNothing) {
    RecordingDriver driver;
    std::string printed;
    std::string failure;
    auto module = LoadItModule(driver, GetParam().build(), &printed, &failure);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(failure, GetParam().message);
    // This matters most where a good sample precedes the flaw, as in the cases with a bad second
    // sample or a bad second pattern: what the driver had taken by then must be released.
    EXPECT_EQ(driver.StoredSampleCount(), 0) << "every stored sample is given back";
}

// Takes a copy, so the caller's bytes stay whole. The size must not exceed the file's, because
// resize would then append zeros instead of cutting.
std::vector<uint8_t> CutAt(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<uint8_t> WithSignature(const char* signature) {
    ItSong song;
    song.signature = signature;
    return BuildItFile(song);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LoaderFailureTest,
    testing::Values(
        FailureCase{"not_an_it_file", [] { return Bytes("MThd\x00\x00\x00\x06 midi"); }, "Not an IT file"},
        FailureCase{"three_bytes", [] { return Bytes("IMP"); }, "Not an IT file"},
        FailureCase{"empty_file", [] { return std::vector<uint8_t>(); }, "Not an IT file"},
        FailureCase{"impi_signature", [] { return WithSignature("IMPI"); }, "Old impulse formats are not supported"},
        FailureCase{"zirc_signature", [] { return WithSignature("ziRC"); }, "Can't load compressed modules"},
        FailureCase{"compatible_version_0x1ff",
                    [] {
                        // One below 0x200, the lowest version accepted in
                        // CompatibleVersionFrom0x200OnIsAccepted.
                        ItSong song;
                        song.compatibleVersion = 0x1FF;
                        return BuildItFile(song);
                    },
                    "Can't load old instrument format (yet) - Use Impulse tracker to convert to modern format"},
        // Past the end the stream yields zeros, so the version test comes first.
        FailureCase{"only_the_signature", [] { return Bytes("IMPM"); },
                    "Can't load old instrument format (yet) - Use Impulse tracker to convert to modern format"},
        FailureCase{"header_cut_in_offsets",
                    [] {
                        ItLayout layout;
                        std::vector<uint8_t> bytes = BuildItFile(SmallSong(), &layout);
                        // One instrument, one sample and one pattern make three offsets of four
                        // bytes, 12 in all. Six bytes in, the file ends in the middle of the
                        // second offset.
                        return CutAt(bytes, layout.offsetTables + 6);
                    },
                    "Header too short"},
        FailureCase{"header_cut_in_channel_volumes", [] { return CutAt(BuildItFile(ItSong()), 150); },
                    "Header too short"},
        FailureCase{"instrument_signature_imps",
                    [] {
                        ItSong song = SmallSong();
                        song.instruments[0].signature = "IMPS";
                        return BuildItFile(song);
                    },
                    "Not an instrument"},
        FailureCase{"instrument_offset_past_eof",
                    [] {
                        ItSong song = SmallSong();
                        // Nothing is stored there, so the signature read is zeros, and the load
                        // fails on the instrument rather than on the header's length.
                        song.instrumentOffsets = {0xFFFFFFF0u};
                        return BuildItFile(song);
                    },
                    "Not an instrument"},
        FailureCase{"instrument_count_past_file_size",
                    [] {
                        ItSong song;
                        // The header claims 1000 instruments that are not there. Their offsets
                        // take 1000 * 4 = 4000 bytes, which are added below; without them the file
                        // would end inside the tables and the message would be "Header too short".
                        song.insNum = 1000;
                        std::vector<uint8_t> bytes = BuildItFile(song);
                        bytes.resize(bytes.size() + 4000, 0);  // an offset table of zeros that fits
                        return bytes;
                    },
                    "Not an instrument"},
        FailureCase{"sample_signature_zero",
                    [] {
                        ItSong song = SmallSong();
                        // The count constructor gives four real zero bytes, where a literal would
                        // end at its first zero.
                        song.samples[0].signature = std::string(4, '\0');
                        return BuildItFile(song);
                    },
                    "Not a sample"},
        FailureCase{"sample_count_past_file_size",
                    [] {
                        ItSong song;
                        // As with the instruments, 5000 * 4 = 20000 bytes of zeros let the header
                        // pass, so the load gets as far as the samples.
                        song.smpNum = 5000;
                        std::vector<uint8_t> bytes = BuildItFile(song);
                        bytes.resize(bytes.size() + 20000, 0);
                        return bytes;
                    },
                    "Not a sample"},
        FailureCase{"sample_stereo",
                    [] {
                        ItSong song = SmallSong();
                        // Added to the flags already set, so the sample differs in this bit alone.
                        // The load runs with default options; with fullFormat set, stereo samples
                        // are accepted.
                        song.samples[0].flags |= 0x04;
                        return BuildItFile(song);
                    },
                    "Stereo samples not supportede"},
        FailureCase{"sample_compressed",
                    [] {
                        ItSong song = SmallSong();
                        // The first sample stays good, so the flaw is met at the second one.
                        song.samples.push_back(song.samples[0]);
                        song.samples[1].flags |= 0x08;
                        return BuildItFile(song);
                    },
                    "Bit 3 samples not supported"},
        FailureCase{"pattern_rows_201",
                    [] {
                        ItSong song = SmallSong();
                        // The row counts tried lie just outside the limits: 201 here and 31 in the
                        // next case.
                        song.patterns[0].rowCount = 201;
                        return BuildItFile(song);
                    },
                    "Invalid pattern"},
        FailureCase{"pattern_rows_31_after_a_sample",
                    [] {
                        ItSong song = SmallSong();
                        song.patterns.push_back(song.patterns[0]);
                        song.patterns[1].rowCount = 31;
                        return BuildItFile(song);
                    },
                    "Invalid pattern"},
        FailureCase{"pattern_offset_past_eof",
                    [] {
                        ItSong song = SmallSong();
                        // The offset must not be zero, which stands for an empty pattern of 64
                        // rows. Out here the row count is read as 0, which is too few.
                        song.patternOffsets = {0x7FFFFFF0u};
                        return BuildItFile(song);
                    },
                    "Invalid pattern"}),
    CaseName());

TEST(LoaderHeaderTest, PrintsTheFourSummaryLines) {
    RecordingDriver driver;
    ItSong song = SmallSong();
    song.name = "Revenge";
    // All five entries count towards Ordnum, the markers 254 and 255 included.
    song.orders = {0, 0, 254, 0, 255};
    std::string printed;
    ASSERT_NE(LoadItModule(driver, BuildItFile(song), &printed), nullptr);
    EXPECT_EQ(printed, Summary("Revenge", 5, 1, 1));
    EXPECT_EQ(printed.find(':'), 21u) << "the colon stands in column 22";
}

TEST(LoaderHeaderTest, NothingIsPrintedWhenTheHeaderFails) {
    RecordingDriver driver;
    std::string printed;
    // The cut at 200 lies behind the fixed header of 192 bytes, within the offset tables. The name
    // and the counts are present by then, so the summary must wait until the whole header has
    // passed.
    LoadItModule(driver, CutAt(BuildItFile(SmallSong()), 200), &printed);
    EXPECT_EQ(printed, "");
}

struct NameCase {
    const char* name;
    // A std::string rather than a char pointer, so that a stored name can hold a zero byte with
    // more text behind it.
    std::string stored;
    std::string printed;
};

void PrintTo(const NameCase& row, std::ostream* out) {
    *out << row.name;
}

class SongNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(SongNameTest, IsPrintedWithControlBytesAsQuestionMarks) {
    RecordingDriver driver;
    ItSong song;
    song.name = GetParam().stored;
    std::vector<uint8_t> bytes = BuildItFile(song);
    std::string printed;
    ASSERT_NE(LoadItModule(driver, bytes, &printed), nullptr);
    // A default ItSong has two orders and neither instruments nor samples, hence 2, 0, 0.
    EXPECT_EQ(printed, Summary(GetParam().printed, 2, 0, 0));
}

// Bytes below 0x20 and from 0x7f to 0x9f print as question marks, while 0xa0 and above pass
// unchanged; an escape sequence loses its escape byte and the rest stays as harmless text. The
// length 10 keeps the zero and the text after it in "front\0back". The literals in "delete_and_c1"
// are split because a hex escape takes in all hex digits that follow, so "\x7fb" would be read as
// one character.
INSTANTIATE_TEST_SUITE_P(
    Names, SongNameTest,
    testing::Values(NameCase{"plain", "plain name", "plain name"},
                    NameCase{"all_26_bytes", "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"},
                    NameCase{"stops_at_zero", std::string("front\0back", 10), "front"},
                    NameCase{"escape_sequence", "\x1b[2Jcleared\x07", "?[2Jcleared?"},
                    NameCase{"delete_and_c1", "a\x7f" "b\x9b" "c\x80" "d\x9f", "a?b?c?d?"},
                    NameCase{"high_bytes_kept", "caf\xe9 \xa0\xff", "caf\xe9 \xa0\xff"},
                    NameCase{"first_control_byte", "\x01", "?"}),
    CaseName());

TEST(LoaderHeaderTest, KeepsTheHeaderFields) {
    // Declared before the module so that it outlives it: the module gives its samples back to the
    // driver when it is destroyed.
    RecordingDriver driver;
    ItSong song = SmallSong();
    // The values set here differ from one another, so a field read from its neighbour's place
    // would show.
    song.createdWithVersion = 0x0217;
    song.compatibleVersion = 0x0200;
    song.otherFlags = 0x09;
    song.globalVolume = 100;
    song.mixVolume = 80;
    song.speed = 3;
    song.tempo = 150;
    song.panSeparation = 64;
    song.channelPan[5] = 160;
    song.channelVolume[63] = 12;
    song.orders = {0, 254, 0, 255};
    auto module = LoadItModule(driver, BuildItFile(song));
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->SongRecords().formatName, "Impulse Tracker");
    EXPECT_EQ(module->SongRecords().ordNum, 4);
    EXPECT_EQ(module->SongRecords().insNum, 1);
    EXPECT_EQ(module->SongRecords().smpNum, 1);
    EXPECT_EQ(module->SongRecords().patNum, 1);
    EXPECT_EQ(module->SongRecords().createdWithVersion, 0x0217);
    // The song sets 0x09 itself, and the instrument bit comes from useInstruments in SmallSong.
    EXPECT_EQ(module->SongRecords().flags, 0x09 | IT_FLAG_INSTRUMENTS);
    EXPECT_EQ(module->SongRecords().initialGlobalVolume, 100);
    EXPECT_EQ(module->SongRecords().mixVolume, 80);
    EXPECT_EQ(module->SongRecords().initialSpeed, 3);
    EXPECT_EQ(module->SongRecords().initialTempo, 150);
    EXPECT_EQ(module->SongRecords().panSeparation, 64);
    EXPECT_EQ(module->SongRecords().initialChannelPan[5], 160);
    // The channel next to the changed one keeps the default of 32, so the pan was not shifted or
    // spread.
    EXPECT_EQ(module->SongRecords().initialChannelPan[4], 32);
    EXPECT_EQ(module->SongRecords().initialChannelVolume[63], 12);
    EXPECT_EQ(module->SongRecords().orders, (std::vector<uint8_t>{0, 254, 0, 255}));
    ASSERT_EQ(module->SongRecords().instrumentOffsets.size(), 1u);
    ASSERT_EQ(module->SongRecords().sampleOffsets.size(), 1u);
    ASSERT_EQ(module->SongRecords().patternOffsets.size(), 1u);
    EXPECT_TRUE(module->SongRecords().songMessage.empty());
}

TEST(LoaderHeaderTest, CompatibleVersionFrom0x200OnIsAccepted) {
    for (uint16_t version : {uint16_t(0x200), uint16_t(0x214), uint16_t(0xFFFF)}) {
        RecordingDriver driver;
        ItSong song;
        song.compatibleVersion = version;
        // A creating version below 0x200 does no harm, as the check looks at the compatible
        // version alone.
        song.createdWithVersion = 0x100;
        EXPECT_EQ(LoadFailure(driver, BuildItFile(song)), "") << std::hex << version;
    }
}

TEST(LoaderHeaderTest, FileEndingRightAfterTheOffsetTablesPasses) {
    RecordingDriver driver;
    ItSong song;
    song.orders = {255};
    ItPattern empty;
    song.patterns.push_back(empty);
    // Offset zero means a pattern without stored data, which loads as 64 empty rows.
    song.patternOffsets = {0u};
    ItLayout layout;
    std::vector<uint8_t> bytes = BuildItFile(song, &layout);
    // The tables hold one offset of four bytes, so the file ends on their last byte. Reading up to
    // the end must not count as reading past it.
    bytes.resize(layout.offsetTables + 4);
    auto module = LoadItModule(driver, bytes);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->SongRecords().patterns.size(), 1u);
    EXPECT_EQ(module->SongRecords().patterns[0].rowCount, 64);
}

TEST(LoaderHeaderTest, SongMessageIsKeptAsStored) {
    RecordingDriver driver;
    ItSong song;
    // The escape byte and the closing zero must both survive, unlike in the printed song name,
    // where control bytes are replaced.
    song.message = {'h', 'i', '\r', 0x1b, 0};
    auto module = LoadItModule(driver, BuildItFile(song));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->SongRecords().special & IT_SPECIAL_MESSAGE, IT_SPECIAL_MESSAGE);
    EXPECT_EQ(module->SongRecords().songMessage, song.message);
}

TEST(LoaderHeaderTest, SongMessagePastTheEndIsReadSilently) {
    for (uint32_t offset : {100000u, 0xFFFFFFF0u}) {
        RecordingDriver driver;
        ItSong song;
        song.message = {'x', 'y'};
        song.messageOffset = offset;
        auto module = LoadItModule(driver, BuildItFile(song));
        ASSERT_NE(module, nullptr);
        // The length of two still comes from the header, so the message has its full size and is
        // filled with the zeros read past the end.
        EXPECT_EQ(module->SongRecords().songMessage, (std::vector<uint8_t>{0, 0}));
    }
}

TEST(LoaderHeaderTest, CountsOfZeroLeaveTheBuffersAbsent) {
    RecordingDriver driver;
    ItSong song;
    // The default song has orders, so they must be removed to get a count of zero.
    song.orders.clear();
    auto module = LoadItModule(driver, BuildItFile(song));
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->SongRecords().orders.empty());
    EXPECT_TRUE(module->SongRecords().instrumentOffsets.empty());
    EXPECT_TRUE(module->SongRecords().sampleOffsets.empty());
    EXPECT_TRUE(module->SongRecords().patternOffsets.empty());
    EXPECT_TRUE(module->SongRecords().samples.empty());
    EXPECT_TRUE(module->SongRecords().patterns.empty());
    EXPECT_TRUE(module->SongRecords().instruments.empty()) << "sample mode without samples: no generated instruments";
    // With no orders at all, OrderAt answers with the end marker instead of reading outside the
    // empty list.
    EXPECT_EQ(module->SongRecords().OrderAt(0), ORDER_END);
}
