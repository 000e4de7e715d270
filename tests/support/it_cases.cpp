/*
 * Takes the scored rows out of a Markdown table, renders each module to stereo floats through the
 * C API and reduces the frames to one figure in decibels. MeasureItCase joins the steps: it
 * renders, asks RuleFigureDb for the figure, then compares it with the row's limit and the length
 * with the row's seconds. A case passes when both comparisons hold. Nothing is kept between cases.
 */
#include "support/it_cases.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include "support/file_bytes.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A render stops here whatever the song does: the longest case lasts 23 s.
constexpr uint64_t kMostCaseFrames = 120ull * 44100;
// A fraction of the listed length.
constexpr double kLengthTolerance = 0.02;
// The list gives lengths to the hundredth of a second: a render exactly as long as the tracker's may lie
// half a hundredth from the figure listed, before the 2 % (a 0.2351 s song is listed as 0.24 s).
constexpr double kListedLengthRounding = 0.005;
// The header's volume of pattern channel ch (0..64).
constexpr size_t kChannelVolumeOffset = 0x80;

// Splits a table row at its bars, beginning after the leading one: "| a.it | loops |" gives "a.it"
// and "loops". Text after the last bar is dropped. A blank cell comes out empty, because both
// trims accept a search that finds nothing.
std::vector<std::string> TableCells(const std::string& line) {
    std::vector<std::string> cells;
    size_t from = 1;
    while (from < line.size()) {
        const size_t bar = line.find('|', from);
        if (bar == std::string::npos) break;
        std::string cell = line.substr(from, bar - from);
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        cells.push_back(cell);
        from = bar + 1;
    }
    return cells;
}

// The number that follows `after` in text, such as the -6.0 of "residual at most -6.0 dB".
bool NumberAfter(const std::string& text, const std::string& after, double* value) {
    const size_t at = text.find(after);
    if (at == std::string::npos) return false;
    char* end = nullptr;
    const char* start = text.c_str() + at + after.size();
    *value = std::strtod(start, &end);
    // strtod leaves end at start when it finds no number; it skips leading blanks by itself.
    return end != start;
}

// Recognises a rule by phrases in its text, trying silence first, then the mix rule, then the two
// residual rules. On false the case may be partly filled in, so the caller has to drop it.
bool ReadRule(const std::string& text, ItCase* itCase) {
    if (text.find("digital silence") != std::string::npos) {
        itCase->rule = CaseRule::DigitalSilence;
        return true;
    }
    if (text.find("the mix at least") != std::string::npos) {
        double below = 0;
        if (!NumberAfter(text, "the mix at least ", &below)) return false;
        itCase->rule = CaseRule::MixBelowEachChannel;
        // The list says how far below the mix must lie, while the limit is an upper bound: "at
        // least 6" becomes -6.
        itCase->limitDb = -below;
        return true;
    }
    const bool equal = text.find("equal") != std::string::npos;
    const bool cancel = text.find("cancel") != std::string::npos;
    // Exactly one of the two words must occur; a text with both or neither is ambiguous and counts
    // as unread.
    if (equal == cancel || !NumberAfter(text, "residual at most ", &itCase->limitDb)) return false;
    itCase->rule = equal ? CaseRule::LeftEqualsRight : CaseRule::LeftCancelsRight;
    return true;
}

// The squares are summed as doubles so that long renders do not lose small values to float
// rounding. No values give 0.
double Rms(const std::vector<float>& values) {
    double sum = 0;
    for (float v : values) sum += double(v) * v;
    return values.empty() ? 0 : std::sqrt(sum / double(values.size()));
}

// 20·log10(numerator / denominator), with 0 / anything as -infinity and something / 0 as +infinity.
double RatioDb(double numerator, double denominator) {
    // Tested before the denominator, so 0 / 0 is -infinity too.
    if (numerator == 0) return -kInfinity;
    if (denominator == 0) return kInfinity;
    // These are amplitudes, hence 20 and not 10: half the level is about -6.0 dB.
    return 20 * std::log10(numerator / denominator);
}

// Left and right combined frame by frame: their difference, or their sum.
std::vector<float> Combined(const std::vector<float>& frames, bool difference) {
    std::vector<float> out(frames.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = difference ? frames[2 * i] - frames[2 * i + 1] : frames[2 * i] + frames[2 * i + 1];
    return out;
}

// Works on its own copy, so the caller's module stays as it was for the next render. A file too
// short to hold the byte comes back unchanged.
std::vector<uint8_t> WithChannelSilenced(std::vector<uint8_t> module, size_t channel) {
    if (module.size() > kChannelVolumeOffset + channel) module[kChannelVolumeOffset + channel] = 0;
    return module;
}

std::string Decibels(double db) {
    // Spelled out here because the C library's text for an infinity varies.
    if (std::isinf(db)) return db < 0 ? "-inf dB" : "+inf dB";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", db);
    return text;
}

}  // namespace

void PrintTo(const ItCase& itCase, std::ostream* out) { *out << itCase.file; }

bool LastsAsListed(double seconds, double listed) {
    // For a listed 0.24 s the margin is 0.0048 + 0.005 = 0.0098 s, so a render of 0.2351 s is
    // accepted.
    return std::fabs(seconds - listed) <= kLengthTolerance * listed + kListedLengthRounding;
}

std::string ItCasesDir() {
    if (const char* dir = std::getenv("TARNEL_ITCASES")) return dir;
    return TARNEL_ITCASES_DIR;
}

// Reads the columns file, group, rule and length from the rows under the scored heading, keeping
// their order.
std::vector<ItCase> ParseItCaseList(const std::string& text, std::vector<std::string>* unread) {
    std::vector<ItCase> cases;
    std::istringstream lines(text);
    std::string line;
    bool inScored = false;
    while (std::getline(lines, line)) {
        // Any other second-level heading ends the section; a "### " line does not match and leaves
        // the state alone.
        if (line.rfind("## ", 0) == 0) inScored = line == "## Scored cases";
        if (!inScored || line.rfind("| ", 0) != 0) continue;
        const std::vector<std::string> cells = TableCells(line);
        // Passes over the heading row, the dashes below it and short rows without reporting them,
        // since none of them is a case.
        if (cells.size() < 4 || cells[0] == "file" || cells[0].find(".it") == std::string::npos) continue;
        ItCase itCase;
        itCase.file = cells[0];
        itCase.group = cells[1];
        char* end = nullptr;
        itCase.seconds = std::strtod(cells[3].c_str(), &end);
        // The length may be followed by a unit, as strtod stops at the first character that is no
        // part of the number.
        if (!ReadRule(cells[2], &itCase) || end == cells[3].c_str()) {
            if (unread) unread->push_back(line);
            continue;
        }
        cases.push_back(itCase);
    }
    return cases;
}

std::vector<ItCase> ScoredItCases() {
    // A list that cannot be read arrives as empty text and so yields no cases.
    return ParseItCaseList(ReadWholeFile(std::filesystem::path(ItCasesDir()) / "CASES.md"));
}

std::string CaseMeasure::Describe(const ItCase& itCase) const {
    std::string line = itCase.file + " (" + itCase.group + "): ";
    if (itCase.rule == CaseRule::DigitalSilence)
        line += "peak " + Decibels(residualDb) + ", silence asked";
    else
        line += Decibels(residualDb) + " against at most " + Decibels(itCase.limitDb);
    char length[96];
    std::snprintf(length, sizeof length, "; %.2f s against %.2f s", seconds, itCase.seconds);
    line += length;
    line += Passes() ? ": passes" : ": fails";
    return line;
}

std::vector<float> RenderCaseFrames(const std::vector<uint8_t>& module, const tarnel_settings& settings) {
    tarnel_settings stereo = settings;
    // Fixed at two channels because the rules compare left with right; the other settings, the
    // rate among them, stay the caller's.
    stereo.channels = 2;
    tarnel_song* song = nullptr;
    if (tarnel_open_memory(module.data(), module.size(), &stereo, &song) != TARNEL_OK) return {};
    std::vector<float> frames;
    std::vector<float> block(2 * 4096);
    size_t got = 0;
    // The renderer counts frames and the vectors count floats, hence the factors of 2. The limit
    // is tested before a block, so a song that does not end may overshoot it by less than one
    // block.
    while (frames.size() / 2 < kMostCaseFrames && (got = tarnel_render_float(song, block.data(), 4096)) > 0)
        frames.insert(frames.end(), block.begin(), block.begin() + std::ptrdiff_t(2 * got));
    tarnel_close(song);
    return frames;
}

// Gives a figure where lower is better for each rule, so that one comparison with an upper limit
// can serve them.
double RuleFigureDb(CaseRule rule, const std::vector<float>& frames, const std::vector<float>& louderCopy) {
    switch (rule) {
    case CaseRule::LeftEqualsRight:
        // With equal halves the difference vanishes; dividing by the sum makes the figure
        // independent of the song's loudness.
        return RatioDb(Rms(Combined(frames, true)), Rms(Combined(frames, false)));
    case CaseRule::LeftCancelsRight:
        // The same with the roles exchanged: here the sum should vanish.
        return RatioDb(Rms(Combined(frames, false)), Rms(Combined(frames, true)));
    case CaseRule::MixBelowEachChannel:
        return RatioDb(Rms(frames), Rms(louderCopy));
    case CaseRule::DigitalSilence: {
        float peak = 0;
        for (float v : frames) peak = std::max(peak, std::fabs(v));
        // Full scale is 1, so the figure is the peak in dBFS, and -infinity when no sample differs
        // from 0.
        return RatioDb(peak, 1);
    }
    }
    // Reached by a value outside the enumeration; +infinity meets no finite limit.
    return kInfinity;
}

CaseMeasure MeasureItCase(const ItCase& itCase, const std::vector<uint8_t>& module, const tarnel_settings& settings) {
    CaseMeasure measure;
    const std::vector<float> frames = RenderCaseFrames(module, settings);
    std::vector<float> louderCopy;
    // Only this rule needs the two extra renders, each with one of the first two channels muted.
    // The louder one is the stricter reference for "below each channel"; on a tie the first is
    // kept.
    if (itCase.rule == CaseRule::MixBelowEachChannel) {
        std::vector<float> first = RenderCaseFrames(WithChannelSilenced(module, 0), settings);
        std::vector<float> second = RenderCaseFrames(WithChannelSilenced(module, 1), settings);
        louderCopy = Rms(first) >= Rms(second) ? std::move(first) : std::move(second);
    }
    measure.residualDb = RuleFigureDb(itCase.rule, frames, louderCopy);
    // Silence allows no tolerance: a single sample other than 0 gives a finite peak and fails.
    measure.ruleHolds = itCase.rule == CaseRule::DigitalSilence ? std::isinf(measure.residualDb) && measure.residualDb < 0
                                                                 : measure.residualDb <= itCase.limitDb;
    measure.seconds = double(frames.size() / 2) / double(settings.sample_rate);
    // A module that does not open renders no frames. Its figure alone could pass a rule, so the
    // emptiness is checked here.
    measure.lengthHolds = !frames.empty() && LastsAsListed(measure.seconds, itCase.seconds);
    return measure;
}
