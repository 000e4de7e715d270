#pragma once

// A command line read against an option table: the options given, in order, with their values, and the
// other arguments; the first thing wrong with it, in the words the programs of tools/ (and python3 -m
// tarnel) all use; and the help the table describes.

#include <optional>
#include <string>
#include <vector>

#include "tools/options/option_table.h"

struct GivenOption {
    const OptionSpec* spec = nullptr;
    std::string name;   // as typed
    double number = 0;  // a switch's value, a count, a choice's value, or a time in seconds
    std::string text;   // a text's value
};

struct CommandLine {
    std::vector<GivenOption> given;
    std::vector<std::string> operands;  // the arguments that are no options ("-" among them)
    std::string error;                  // the first refusal; empty when there is none
};

// Options take their value after "=" (long ones) or as the next argument; "--" ends them.
CommandLine ReadCommandLine(const OptionTable& table, int argc, const char* const* argv);
// The first of the table's rules that the options given break, or "".
std::string BrokenRule(const OptionTable& table, const std::vector<GivenOption>& given);
// Whether an option of that target was given.
bool Given(const std::vector<GivenOption>& given, const std::string& target);
// Sets each library setting given, in order, the last of each counting.
void SetGivenSettings(const std::vector<GivenOption>& given, tarnel_settings* settings);

// "Usage: PROGRAM WORDS".
std::string UsageLine(const OptionTable& table, const std::string& program);
// The usage line, an empty line and the table's help, wrapped to kHelpWidth columns.
std::string HelpText(const OptionTable& table, const std::string& program);
constexpr size_t kHelpWidth = 100;

// What every program of tools/ does with its command line before its work: a refusal (error not empty)
// is its line, the usage and a hint on standard error, ending with usageStatus; --help and --version
// print on standard output and end with doneStatus. Nothing when the program goes on to its work.
std::optional<int> AnswerCommandLine(const OptionTable& table, const char* program, const std::string& error,
                                     bool showHelp, bool showVersion, int usageStatus, int doneStatus);
