// The shared IT test cases judged by their own rules (CASES.md of the folder), and the judge itself.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_cases.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(ItCaseListTest, ReadsEachRuleOfTheList) {
    const std::string list =
        "## Scored cases\n\n"
        "| file | behaviour | passes when | lasts | what it tests |\n"
        "|---|---|---|---|---|\n"
        "| a.it | ping-pong | left and right must be equal: residual at most -35 dB | 3.84 s | x |\n"
        "| b.it | envelopes | left and right nearly cancel: residual at most -21.5 dB | 10.50 s | x |\n"
        "| c.it | old effects | left and right nearly equal: residual at most -5.1 dB | 18.94 s | x |\n"
        "| d.it | surround | left and right cancel: residual at most -35 dB | 3.84 s | x |\n"
        "| e.it | retrigger | the mix at least 15 dB below each channel alone (the louder of the two) | 3.20 s | x |\n"
        "| f.it | other | digital silence all through | 0.48 s | x |\n"
        "| g.it | other | sounds right to the ear | 1.00 s | x |\n\n"
        "## Not scored\n\n"
        "| h.it | other | not scored: random | x |\n";
    std::vector<std::string> unread;
    const std::vector<ItCase> cases = ParseItCaseList(list, &unread);
    struct Expected {
        const char* file;
        CaseRule rule;
        double limitDb;
        double seconds;
    };
    // The limits carry the sign that RuleFigureDb gives: "at least 15 dB below" is read as -15,
    // just as a mix at a tenth of the level has the figure -20. Digital silence states no number,
    // so its limit stays 0.
    const Expected expected[] = {
        {"a.it", CaseRule::LeftEqualsRight, -35, 3.84},     {"b.it", CaseRule::LeftCancelsRight, -21.5, 10.5},
        {"c.it", CaseRule::LeftEqualsRight, -5.1, 18.94},   {"d.it", CaseRule::LeftCancelsRight, -35, 3.84},
        {"e.it", CaseRule::MixBelowEachChannel, -15, 3.2}, {"f.it", CaseRule::DigitalSilence, 0, 0.48},
    };
    // Stops the test here when the counts differ, since the loop below uses the index of a case in
    // `expected` too.
    ASSERT_EQ(cases.size(), std::size(expected));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(expected[i].file);
        EXPECT_EQ(cases[i].file, expected[i].file);
        EXPECT_EQ(cases[i].rule, expected[i].rule);
        EXPECT_DOUBLE_EQ(cases[i].limitDb, expected[i].limitDb);
        EXPECT_DOUBLE_EQ(cases[i].seconds, expected[i].seconds);
    }
    EXPECT_EQ(cases[1].group, "envelopes");
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_NE(unread[0].find("g.it"), std::string::npos);
}

TEST(ItCaseListTest, EveryScoredCaseOfTheFolderIsReadAndThere) {
    const std::string list = ReadWholeFile(std::filesystem::path(ItCasesDir()) / "CASES.md");
    if (list.empty()) GTEST_SKIP() << "IT test cases not found in " << ItCasesDir() << "; skipped";
    std::vector<std::string> unread;
    const std::vector<ItCase> cases = ParseItCaseList(list, &unread);
    EXPECT_TRUE(unread.empty()) << "a scored row whose rule is not read: " << (unread.empty() ? "" : unread[0]);
    // A floor on the count, so that a parser which silently passes over rows can't succeed merely
    // because nothing was left unread.
    EXPECT_GE(cases.size(), 40u);
    for (const ItCase& itCase : cases)
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ItCasesDir()) / itCase.file)) << itCase.file;
}

// A listed 7.68 stands for 7.675 to 7.685 s, and two percent of it is about 0.15 s, so 7.83 and
// 7.53 hold while 7.84 and 7.52 do not. For a short case the rounding weighs as much: 0.24 stands
// for 0.235 and up, two percent less is about 0.2303, so 0.2351 holds and 0.2300 fails.
TEST(ItCaseListTest, ALengthHoldsWithinTwoPercentOfWhatTheListsHundredthsRoundTo) {
    const struct {
        double seconds;
        double listed;
        bool holds;
    } rows[] = {
        {7.68, 7.68, true},     {7.83, 7.68, true},   {7.53, 7.68, true},   {7.84, 7.68, false},
        {7.52, 7.68, false},    {0.2351, 0.24, true},  {0.2300, 0.24, false}, {0.48, 7.68, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(LastsAsListed(row.seconds, row.listed), row.holds) << row.seconds << " s against " << row.listed;
}

// Stereo frames of a 1 kHz tone on the left and `right(left)` on the right.
template <typename Right>
std::vector<float> Tone(Right right) {
    // 4410 frames are a tenth of a second at 44,100 Hz, which is 100 whole periods of the tone. No
    // frame falls exactly on the crest, so the peak is a hair under 0.5 and the peak figure below
    // is compared with a tolerance.
    std::vector<float> frames;
    for (int i = 0; i < 4410; ++i) {
        const float left = 0.5f * float(std::sin(2 * kPi * 1000 * i / 44100.0));
        frames.push_back(left);
        frames.push_back(right(left, i));
    }
    return frames;
}

TEST(CaseRuleTest, FiguresOfKnownSignals) {
    const auto same = Tone([](float left, int) { return left; });
    const auto inverted = Tone([](float left, int) { return -left; });
    const auto tenthOff = Tone([](float left, int) { return 0.9f * left; });
    const auto silent = Tone([](float, int) { return 0.0f; });

    // Identical sides leave a difference of exactly zero, hence minus infinity and not merely a
    // very low figure. Judged by the opposite rule the same signal has nothing in the divisor,
    // which gives plus infinity, so it fails whatever the limit is.
    EXPECT_EQ(RuleFigureDb(CaseRule::LeftEqualsRight, same), -INFINITY);
    EXPECT_EQ(RuleFigureDb(CaseRule::LeftCancelsRight, inverted), -INFINITY);
    EXPECT_EQ(RuleFigureDb(CaseRule::LeftCancelsRight, same), INFINITY);
    // L - R = 0.1 L against L + R = 1.9 L.
    EXPECT_NEAR(RuleFigureDb(CaseRule::LeftEqualsRight, tenthOff), 20 * std::log10(0.1 / 1.9), 1e-3);
    // One side alone neither equals nor cancels the other: 0 dB either way.
    EXPECT_NEAR(RuleFigureDb(CaseRule::LeftEqualsRight, silent), 0, 1e-9);
    EXPECT_NEAR(RuleFigureDb(CaseRule::LeftCancelsRight, silent), 0, 1e-9);
    // A mix at a tenth of the louder copy's level is 20 dB below it.
    std::vector<float> tenth = same;
    for (float& v : tenth) v *= 0.1f;
    EXPECT_NEAR(RuleFigureDb(CaseRule::MixBelowEachChannel, tenth, same), -20, 1e-3);
    EXPECT_EQ(RuleFigureDb(CaseRule::DigitalSilence, std::vector<float>(100, 0.0f)), -INFINITY);
    // The figure for silence follows the loudest sample: the tone on the left alone peaks at 0.5,
    // about -6 dB, although the right side is all zeros.
    EXPECT_NEAR(RuleFigureDb(CaseRule::DigitalSilence, silent), 20 * std::log10(0.5), 1e-3);
}

// The behaviours of the list whose cases tracker playback plays by their rules: all of them so far; a
// case of a group that the list gains is measured and reported, and skipped.
const std::set<std::string> kTrackerGroups = {
    // The rows and patterns.
    "pattern delay", "pattern loop", "note delay", "note cut", "surround", "panbrello",
    // Notes, instruments and portamento.
    "old effects", "compatible Gxx", "portamento rules", "instrument-only cells", "note-off with instrument",
    "note map", "new note actions", "retrigger", "envelope carry", "envelopes", "auto-vibrato", "pan reset",
    "ping-pong", "other",
    // The filters and the song's MIDI macros.
    "filters/macros"};

// The folder's scored cases, or one without a file when the folder is missing, which skips saying so.
std::vector<ItCase> CasesOrNone() {
    // Without a placeholder an absent folder would give an empty parameter list and so no test at
    // all; the one case with an empty file name keeps a test in the run that can report the skip.
    std::vector<ItCase> cases = ScoredItCases();
    if (cases.empty()) cases.push_back(ItCase{});
    return cases;
}

class TrackerPlaybackCaseTest : public testing::TestWithParam<ItCase> {};

TEST_P(TrackerPlaybackCaseTest, PassesItsRuleAndLastsAsLongAsItsList) {
    const ItCase& itCase = GetParam();
    if (itCase.file.empty()) GTEST_SKIP() << "IT test cases not found in " << ItCasesDir() << "; skipped";
    const std::vector<uint8_t> module = ReadFileBytes(std::filesystem::path(ItCasesDir()) / itCase.file);
    ASSERT_FALSE(module.empty()) << itCase.file;
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    settings.playback = TARNEL_PLAYBACK_TRACKER;
    // Measured before the group is looked up, so that the skip of an unlisted group can still
    // report the figures.
    const CaseMeasure measure = MeasureItCase(itCase, module, settings);
    if (kTrackerGroups.count(itCase.group) == 0) GTEST_SKIP() << measure.Describe(itCase) << " (not claimed yet)";
    EXPECT_TRUE(measure.ruleHolds) << measure.Describe(itCase);
    EXPECT_TRUE(measure.lengthHolds) << measure.Describe(itCase);
}

// GoogleTest wants parameter names of letters, digits and underscores, each one unique. The last
// three characters, ".it", are cut off before the rest is turned into an identifier, so "a.it" is
// named from "a".
std::string CaseFileName(const testing::TestParamInfo<ItCase>& info) {
    return info.param.file.empty() ? "none" : IdentifierOf(info.param.file.substr(0, info.param.file.size() - 3));
}

INSTANTIATE_TEST_SUITE_P(SharedCases, TrackerPlaybackCaseTest, testing::ValuesIn(CasesOrNone()), CaseFileName);

}  // namespace
