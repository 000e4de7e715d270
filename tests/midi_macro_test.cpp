// The song's MIDI macros: the bytes each form of a macro makes, the filter messages among them that
// Zxx passes on, and the macro block a file embeds, read whole, as far as it is sound, or not at all.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loaders/song.h"
#include "player/midi_macro.h"
#include "support/it_writer.h"
#include "support/recording_driver.h"

namespace {

MidiMacro Macro(const char* text) {
    MidiMacro macro{};
    std::memcpy(macro.text, text, std::min(std::strlen(text), sizeof macro.text));
    return macro;
}

// z 0x40, n 60, v 100, u 90, h 5, o 0x18, x 64.
constexpr MacroValues kValues{0x40, 60, 100, 90, 5, 0x18, 64};

struct BytesCase {
    const char* text;
    std::vector<uint8_t> bytes;
};

std::ostream& operator<<(std::ostream& out, const BytesCase& c) { return out << '"' << c.text << '"'; }

class MacroBytesTest : public testing::TestWithParam<BytesCase> {};

TEST_P(MacroBytesTest, MakesTheBytesOfEachForm) {
    uint8_t bytes[kMostMacroBytes];
    const int count = MidiMacroBytes(Macro(GetParam().text), kValues, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + count), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, MacroBytesTest,
    testing::Values(BytesCase{"F0F000z", {0xF0, 0xF0, 0x00, 0x40}},       // the parameter
                    BytesCase{"F0F001 08", {0xF0, 0xF0, 0x01, 0x08}},     // spaces are skipped
                    BytesCase{"9c n v", {0x90, 60, 100}},                 // c ends the byte as channel 0
                    BytesCase{"F0F000u F0F000h", {0xF0, 0xF0, 0x00, 90, 0xF0, 0xF0, 0x00, 5}},
                    BytesCase{"F0F001o F0F000x", {0xF0, 0xF0, 0x01, 0x18, 0xF0, 0xF0, 0x00, 64}},
                    BytesCase{"zz0060", {0x40, 0x40, 0x00, 0x60}},        // letters stand for whole bytes
                    BytesCase{"F z", {0x0F, 0x40}},                       // a lone digit before a letter
                    BytesCase{"F0F00", {0xF0, 0xF0, 0x00}},               // and at the end
                    BytesCase{"F0 qw! F0", {0xF0, 0xF0}},                 // other characters are skipped
                    BytesCase{"", {}}));

struct FilterCase {
    const char* name;
    const char* text;
    uint8_t parameter;
    FilterSetting after;  // from cutoff 100, resonance 10
};

std::ostream& operator<<(std::ostream& out, const FilterCase& c) { return out << c.name; }

class MacroFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(MacroFilterTest, OnlyTheFilterMessagesAndTheResetsChangeTheFilter) {
    const FilterCase& c = GetParam();
    FilterSetting filter{100, 10};
    MacroValues values = kValues;
    values.parameter = c.parameter;
    RunMidiMacro(Macro(c.text), values, filter);
    EXPECT_EQ(filter.cutoff, c.after.cutoff);
    EXPECT_EQ(filter.resonance, c.after.resonance);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MacroFilterTest,
    testing::Values(FilterCase{"the cutoff from the parameter", "F0F000z", 0x20, {0x20, 10}},
                    FilterCase{"the resonance", "F0F00178", 0, {100, 0x78}},
                    FilterCase{"both in one macro", "zz0060 zz0160", 0xF0, {0x60, 0x60}},
                    FilterCase{"a value above 127 is no MIDI data and changes nothing", "F0F000z", 0x90, {100, 10}},
                    FilterCase{"a note on and a program change change nothing", "9c n v Cc p", 0, {100, 10}},
                    FilterCase{"a start puts the filter back at none", "FA", 0, {127, 0}},
                    FilterCase{"a stop too", "9c n v FC", 0, {127, 0}},
                    FilterCase{"a reset too", "FF", 0, {127, 0}},
                    FilterCase{"a cutoff after a reset", "FF F0F000z", 0x30, {0x30, 0}},
                    FilterCase{"a reset's byte as a message's value is no reset", "F0F000FF", 0, {100, 10}},
                    FilterCase{"another kind of the tracker's message changes nothing", "F0F00240", 0, {100, 10}},
                    FilterCase{"a message cut short changes nothing", "F0F000", 0, {100, 10}},
                    FilterCase{"a message after other bytes", "90 F0F00005", 0, {5, 10}}));

TEST(DefaultMacrosTest, SetTheCutoffAndTheResonanceInEighths) {
    const MidiMacros macros = DefaultMidiMacros();
    EXPECT_STREQ(macros.parametric[0].text, "F0F000z");
    EXPECT_STREQ(macros.parametric[1].text, "");
    EXPECT_STREQ(macros.fixed[0].text, "F0F00100");
    EXPECT_STREQ(macros.fixed[15].text, "F0F00178");
    EXPECT_STREQ(macros.fixed[16].text, "");
    EXPECT_STREQ(macros.global[3].text, "9c n v");
}

// A block whose parametric macro i reads "F0F000" and the hex of i, its fixed ones "F0F001" and theirs.
std::vector<uint8_t> MacroBlock() {
    std::vector<uint8_t> block(kMidiMacroBlockBytes, 0);
    const auto put = [&](int index, const std::string& text) { std::memcpy(&block[size_t(32 * index)], text.data(), text.size()); };
    for (int i = 0; i < kParametricMidiMacros; ++i) put(kGlobalMidiMacros + i, "F0F000" + std::to_string(10 + i));
    for (int i = 0; i < kFixedMidiMacros; ++i)
        put(kGlobalMidiMacros + kParametricMidiMacros + i, "F0F001" + std::to_string(10 + i % 90));
    return block;
}

// The song's macros as loaded from a file with the block (cut to `kept` bytes and at the file's end when
// cut) after an edit history of `history` entries.
MidiMacros LoadedMacros(uint16_t special, uint16_t history, size_t kept) {
    ItSong song;
    song.samples.push_back(ItSample{});
    song.samples[0].data.assign(16, 0);
    song.patterns.push_back(ItPattern{});
    song.special = special;
    if (special & IT_SPECIAL_EDIT_HISTORY) {
        song.afterTables = {uint8_t(history & 0xFF), uint8_t(history >> 8)};
        song.afterTables.resize(2 + kEditHistoryEntryBytes * history, 0x33);
    }
    std::vector<uint8_t> block = MacroBlock();
    std::vector<uint8_t> bytes;
    if (kept >= block.size()) {
        song.afterTables.insert(song.afterTables.end(), block.begin(), block.end());
        bytes = BuildItFile(song);
    } else {
        // Nothing after the block: the file ends inside it.
        ItSong bare = song;
        bare.samples.clear();
        bare.patterns.clear();
        bare.afterTables.insert(bare.afterTables.end(), block.begin(), block.begin() + long(kept));
        bytes = BuildItFile(bare);
    }
    MemoryStream memory(bytes);
    RecordingDriver driver;
    Song loaded(driver, memory.Stream(), LoadOptions{});
    return loaded.midiMacros;
}

TEST(MacroBlockTest, AnEmbeddedBlockHolds) {
    for (const uint16_t history : {0, 3}) {
        SCOPED_TRACE(history);
        const MidiMacros macros = LoadedMacros(IT_SPECIAL_MIDI_MACROS | IT_SPECIAL_EDIT_HISTORY, history, SIZE_MAX);
        EXPECT_STREQ(macros.parametric[0].text, "F0F00010");
        EXPECT_STREQ(macros.parametric[15].text, "F0F00025");
        EXPECT_STREQ(macros.fixed[127].text, "F0F00147");
        EXPECT_STREQ(macros.global[0].text, "");
    }
}

TEST(MacroBlockTest, AFileWithoutTheBitOrTheBlockKeepsTheDefaults) {
    const std::string defaults = DefaultMidiMacros().parametric[0].text;
    EXPECT_EQ(LoadedMacros(0, 0, SIZE_MAX).parametric[0].text, defaults);
    EXPECT_EQ(LoadedMacros(IT_SPECIAL_EDIT_HISTORY, 0, SIZE_MAX).parametric[0].text, defaults);
    // An edit history that runs past the file leaves no block.
    EXPECT_EQ(LoadedMacros(IT_SPECIAL_MIDI_MACROS | IT_SPECIAL_EDIT_HISTORY, 60000, 0).parametric[0].text, defaults);
}

TEST(MacroBlockTest, ABlockCutShortIsReadAsFarAsItsMacrosAreWhole) {
    // The nine global ones and the first parametric one whole, the second cut.
    const MidiMacros macros =
        LoadedMacros(IT_SPECIAL_MIDI_MACROS | IT_SPECIAL_EDIT_HISTORY, 0, 32 * (kGlobalMidiMacros + 1) + 5);
    EXPECT_STREQ(macros.parametric[0].text, "F0F00010");
    EXPECT_STREQ(macros.parametric[1].text, "");
    EXPECT_STREQ(macros.fixed[0].text, "F0F00100");
}

}  // namespace
