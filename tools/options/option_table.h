#pragma once

// A program's command line as a table describes it (the form is told at the head of
// python/tarnel/render_options.txt): each option with its kind, range and help, the library's
// settings among them read from libtarnel's own table, the rules between options, and the help in
// order. The programs of tools/ parse their command lines and print their help from it.

#include <tarnel/tarnel.h>

#include <cstdint>
#include <string>
#include <vector>

// How an option's value is read.
enum class OptionKind : uint8_t {
    Switch,  // no value
    Text,    // any text but an empty one
    Count,   // a whole number: digits only
    Time,    // seconds (90, 2.5), M:SS or H:MM:SS, each with a fraction or not
    Choice,  // one of its names
};

struct OptionSpec {
    std::vector<std::string> names;  // as typed: "-o", "--output"
    std::string valueName;           // "FILE"; a choice's names apart by '|'; empty for a switch
    OptionKind kind = OptionKind::Switch;
    int64_t low = 0;  // a count's or a time's range, in seconds for a time
    int64_t high = 0;
    bool lowRefused = false;           // the range is LOW<..HIGH
    std::vector<std::string> choices;  // a choice's names, of the values firstChoice, firstChoice + 1, ...
    int firstChoice = 0;
    std::string target;  // what the option sets: a name of the program's, or the library setting's
    int setting = -1;    // the index of the library setting it sets (tarnel_setting_info), or -1
    int switchValue = 1;    // the value a switch gives its setting
    int settingOffset = 0;  // the option's number is the setting's value + this ("passes" for repeats)
    std::string help;       // with the range (and a setting's default) added

    // The name that messages and rules use: the first long one.
    const std::string& Name() const;
};

struct OptionRule {
    std::string option;
    std::string other;
    bool needs = true;  // needs the other option, or excludes it
};

struct OptionTable {
    std::string usage;  // after "Usage: PROGRAM "
    std::vector<OptionSpec> options;
    std::vector<OptionRule> rules;
    // The help, in order: lines of text, and (option >= 0) the options' entries.
    struct HelpItem {
        std::string text;
        int option = -1;
    };
    std::vector<HelpItem> help;
    std::string fault;  // what is wrong with the table's text; empty when nothing is

    // The option of that name, or null.
    const OptionSpec* Find(const std::string& name) const;
};

// The help gives each setting's default as `defaults` hold it: the library's own (tarnel_settings_init),
// or those of a program that starts from others.
OptionTable ReadOptionTable(const std::string& text);
OptionTable ReadOptionTable(const std::string& text, const tarnel_settings& defaults);
