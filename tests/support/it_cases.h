#pragma once

// The IT test cases of the shared folder: modules whose two halves are built so that a right playback
// gives a sound that checks itself (left and right equal, left and right cancelling, the mix below each
// channel alone, or silence). Their list, CASES.md in the folder, gives each scored case its rule, its
// limit and its length; this reads it and judges a render by it.

#include <tarnel/tarnel.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

enum class CaseRule {
    LeftEqualsRight,      // rms(L - R) / rms(L + R) at most the limit
    LeftCancelsRight,     // rms(L + R) / rms(L - R) at most the limit
    MixBelowEachChannel,  // the mix's level against the louder of two copies, each with one of the first
                          // two channels' header volume set to 0, at most the limit
    DigitalSilence,       // every sample 0
};

struct ItCase {
    std::string file;   // as listed, such as "BidiPrecision.it"
    std::string group;  // the behaviour it belongs to, such as "ping-pong"
    CaseRule rule = CaseRule::DigitalSilence;
    double limitDb = 0;  // the rule's bound, in dB (negative); unused for silence
    double seconds = 0;  // how long a right playback lasts; a render must be within 2 % of it
};

// A case as GoogleTest prints a parameter: its file.
void PrintTo(const ItCase& itCase, std::ostream* out);

// The folder of the cases: TARNEL_ITCASES when set, else the one beside the project.
std::string ItCasesDir();
// The scored cases of the folder's CASES.md, in its order; empty when the folder or the list is missing.
std::vector<ItCase> ScoredItCases();
// The scored cases of a list's text; a row whose rule cannot be read is left out and named in `unread`.
std::vector<ItCase> ParseItCaseList(const std::string& text, std::vector<std::string>* unread = nullptr);

// What a render of a case measured against its rule.
struct CaseMeasure {
    double residualDb = 0;  // the rule's figure: a residual or a level in dB; for silence the peak in dBFS
    double seconds = 0;     // the render's length
    bool ruleHolds = false;
    bool lengthHolds = false;
    bool Passes() const { return ruleHolds && lengthHolds; }
    // One line: the figure against the limit and the length against the case's.
    std::string Describe(const ItCase& itCase) const;
};

// Stereo float frames of the module rendered through the C API with the settings (its channels set to 2),
// left and right alternating; empty when it does not open.
std::vector<float> RenderCaseFrames(const std::vector<uint8_t>& module, const tarnel_settings& settings);

// A render of `seconds` lasts as long as a list that gives `listed` asks: within 2 % of a length that the
// list's hundredths of a second round to `listed`.
bool LastsAsListed(double seconds, double listed);

// Renders the case's module (and for the mix rule its two copies) with the settings and measures it.
CaseMeasure MeasureItCase(const ItCase& itCase, const std::vector<uint8_t>& module, const tarnel_settings& settings);

// The rule's figure over stereo frames, left and right alternating (for the mix rule, `frames` is the
// whole mix and `louderCopy` the louder of the two copies' frames).
double RuleFigureDb(CaseRule rule, const std::vector<float>& frames, const std::vector<float>& louderCopy = {});
