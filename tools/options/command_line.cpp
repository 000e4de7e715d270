/*
 * Reads a program's arguments against an option table and acts on the result. ReadCommandLine
 * turns argv into given options and operands and stops at the first refusal, which it keeps as a
 * message. The other functions work on that result: BrokenRule checks how the options combine,
 * SetGivenSettings passes the library settings on, and AnswerCommandLine prints a refusal, the
 * help or the version. Each given option points to its spec inside the table, so the table must
 * outlive the result and stay unchanged.
 */
#include "tools/options/command_line.h"

#include <tarnel/tarnel.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Where an option's help begins, and the most its name may take to have the help beside it.
constexpr size_t kHelpColumn = 20;
constexpr size_t kOptionIndent = 2;
// Digits that no range reaches, read as out of range rather than overflowing.
constexpr size_t kMostDigits = 9;

// An empty text is refused, which is how ReadTime turns down "1:", ":30" and ".5".
bool Digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Seconds (90, 2.5), M:SS or H:MM:SS, each with a fraction or not; false for any other form, such as
// those strtod takes besides (hexadecimal, exponents, signs, spaces, "inf").
bool ReadTime(const std::string& text, double* seconds) {
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    // A point needs digits after it, so "2." is refused while "2" is taken.
    if (point != std::string::npos && !Digits(fraction)) return false;
    int64_t total = 0;
    size_t parts = 0;
    // The bound is <= so that a colon at the very end still yields one last, empty part, which is
    // then refused.
    for (size_t at = 0; at <= whole.size(); ++parts) {
        const size_t end = std::min(whole.find(':', at), whole.size());
        const std::string part = whole.substr(at, end - at);
        if (!Digits(part) || parts == 3) return false;
        // The first part may be any number of up to nine digits, so 90 alone is 90 seconds. Later
        // parts are exactly two digits below 60; with both sides two digits long, comparing the
        // strings orders them as numbers.
        if (parts == 0 ? part.size() > kMostDigits : part.size() != 2 || part >= "60") return false;
        // Each further part moves the total up by a factor of 60: 1:02:03 gives 1, then 62, then
        // 3723.
        total = total * 60 + std::strtoll(part.c_str(), nullptr, 10);
        at = end + 1;
    }
    *seconds = double(total) + (fraction.empty() ? 0.0 : std::strtod(("0." + fraction).c_str(), nullptr));
    return true;
}

// Digits only; more of them than any range reaches are out of range.
bool ReadCount(const std::string& text, double* count) {
    // A sign is no digit, so a negative count is refused here, before any range is looked at.
    if (!Digits(text)) return false;
    *count = text.size() > kMostDigits ? std::numeric_limits<double>::infinity()
                                       : double(std::strtoll(text.c_str(), nullptr, 10));
    return true;
}

// Three names read "a, b or c", two "a or b", and one stands alone.
std::string ChoiceList(const std::vector<std::string>& names) {
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

// What the option takes, for its refusal.
std::string Takes(const OptionSpec& spec) {
    const std::string low = std::to_string(spec.low), high = std::to_string(spec.high);
    const std::string range = spec.lowRefused ? "above " + low + " and at most " + high : "from " + low + " to " + high;
    if (spec.kind == OptionKind::Count) return "a whole number " + range;
    if (spec.kind == OptionKind::Time) return "a time " + range + " seconds, as 90, 1:30 or 1:02:03";
    return ChoiceList(spec.choices);
}

// An infinite value from ReadCount fails the upper bound here, which turns a number with too many
// digits into the ordinary range refusal.
bool InRange(const OptionSpec& spec, double value) {
    return value >= double(spec.low) && value <= double(spec.high) && !(spec.lowRefused && value == double(spec.low));
}

// The value into *option, or false.
bool ReadValue(const OptionSpec& spec, const std::string& value, GivenOption* option) {
    switch (spec.kind) {
        case OptionKind::Text:
            option->text = value;
            return !value.empty();
        case OptionKind::Count:
            return ReadCount(value, &option->number) && InRange(spec, option->number);
        case OptionKind::Time:
            return ReadTime(value, &option->number) && InRange(spec, option->number);
        case OptionKind::Choice:
            // The stored number is the setting's value, not the position: with firstChoice 1, the
            // second choice stores 2.
            for (size_t i = 0; i < spec.choices.size(); ++i)
                if (value == spec.choices[i]) option->number = spec.firstChoice + int(i);
            return std::find(spec.choices.begin(), spec.choices.end(), value) != spec.choices.end();
        // ReadCommandLine handles switches itself, since they take no value to read.
        case OptionKind::Switch: break;
    }
    return false;
}

// The words of the text in lines of at most `width` columns (a longer word on a line of its own).
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
    // Starting with one empty line means that an empty text gives one empty line rather than none:
    // an empty text item in the help prints as a blank line, and an option without help still
    // shows its name.
    std::vector<std::string> lines(1);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // Runs of spaces count as one, since the empty words between them are dropped.
        if (word.empty()) continue;
        // The reference is taken afresh for each word, because push_back may move the lines.
        std::string& line = lines.back();
        if (line.empty())
            line = word;
        else if (line.size() + 1 + word.size() <= width)
            line += " " + word;
        else
            lines.push_back(word);
    }
    return lines;
}

std::string OptionHelp(const OptionSpec& spec) {
    std::string shown(kOptionIndent, ' ');
    for (size_t i = 0; i < spec.names.size(); ++i) shown += (i == 0 ? "" : ", ") + spec.names[i];
    if (!spec.valueName.empty()) shown += " " + spec.valueName;
    std::string text;
    // At least two spaces must separate the names from the help. With an indent of 2 and the
    // column at 20, up to 16 characters of names and value name fit; longer ones get a line of
    // their own.
    if (shown.size() + 2 > kHelpColumn) {
        text = shown + "\n";
        shown.clear();
    }
    for (const std::string& line : Wrapped(spec.help, kHelpWidth - kHelpColumn)) {
        // On the first line this pads the names up to the column; after the clear below, it makes
        // a blank margin for the lines that follow.
        shown.resize(kHelpColumn, ' ');
        text += shown + line + "\n";
        shown.clear();
    }
    return text;
}

}  // namespace

CommandLine ReadCommandLine(const OptionTable& table, int argc, const char* const* argv) {
    CommandLine line;
    bool optionsEnded = false;
    for (int index = 1; index < argc && line.error.empty(); ++index) {
        const std::string argument = argv[index];
        // A lone "-" and an empty argument are operands, and so is everything after "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            line.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        GivenOption option;
        option.name = argument;
        std::string value;
        const size_t equals = argument.find('=');
        // Only long options split at "=". A short one such as "-x=3" is looked up whole, as a
        // name.
        const bool hasValue = argument.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (hasValue) {
            option.name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        option.spec = table.Find(option.name);
        if (option.spec == nullptr) {
            line.error = "unknown option '" + argument + "'";
        } else if (option.spec->kind == OptionKind::Switch) {
            option.number = option.spec->switchValue;
            if (hasValue) line.error = "option '" + option.name + "' takes no value";
        } else if (!hasValue && index + 1 >= argc) {
            line.error = "option '" + option.name + "' needs a value";
        } else {
            // The next argument is taken whatever it looks like, so a value may begin with "-",
            // and even "--" is a value here. Moving the index keeps it from being read again as an
            // argument.
            if (!hasValue) value = argv[++index];
            if (option.spec->kind == OptionKind::Text && value.empty())
                line.error = "option '" + option.name + "' needs a value";
            else if (!ReadValue(*option.spec, value, &option))
                line.error = option.name + " takes " + Takes(*option.spec) + " ('" + value + "')";
        }
        // An option that is given twice is kept twice, in order.
        if (line.error.empty()) line.given.push_back(option);
    }
    return line;
}

// Compares targets rather than names, so options that share a target stand in for each other.
bool Given(const std::vector<GivenOption>& given, const std::string& target) {
    for (const GivenOption& option : given)
        if (option.spec->target == target) return true;
    return false;
}

// The offset is taken off again to get the library's own value: for a target "repeats+1", a typed
// 3 sets repeats to 2. Options with a negative setting index belong to the program and are passed
// over.
void SetGivenSettings(const std::vector<GivenOption>& given, tarnel_settings* settings) {
    for (const GivenOption& option : given)
        if (option.spec->setting >= 0)
            tarnel_settings_set(settings, option.spec->setting, int(option.number) - option.spec->settingOffset);
}

std::string BrokenRule(const OptionTable& table, const std::vector<GivenOption>& given) {
    for (const OptionRule& rule : table.rules) {
        // Neither lookup is checked for null, because the table reader accepts a rule only when
        // both of its options are already in the table.
        const OptionSpec* option = table.Find(rule.option);
        const OptionSpec* other = table.Find(rule.other);
        if (!Given(given, option->target)) continue;
        // "needs" works one way: the other option may be given alone.
        if (rule.needs && !Given(given, other->target)) return option->Name() + " goes with " + other->Name();
        if (!rule.needs && Given(given, other->target)) return option->Name() + " does not go with " + other->Name();
    }
    return "";
}

std::string UsageLine(const OptionTable& table, const std::string& program) {
    return "Usage: " + program + " " + table.usage;
}

std::string HelpText(const OptionTable& table, const std::string& program) {
    std::string text = UsageLine(table, program) + "\n\n";
    for (const OptionTable::HelpItem& item : table.help) {
        // An item with an index stands for an option, whose help is built from its spec; the rest
        // are plain text.
        if (item.option >= 0) {
            text += OptionHelp(table.options[size_t(item.option)]);
            continue;
        }
        for (const std::string& line : Wrapped(item.text, kHelpWidth)) text += line + "\n";
    }
    return text;
}

std::optional<int> AnswerCommandLine(const OptionTable& table, const char* program, const std::string& error,
                                     bool showHelp, bool showVersion, int usageStatus, int doneStatus) {
    // A refusal comes before --help and --version, and --help before --version, so exactly one of
    // them is answered.
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s\nTry '%s --help' for more information.\n", program, error.c_str(),
                     UsageLine(table, program).c_str(), program);
        return usageStatus;
    }
    if (showHelp) {
        std::fputs(HelpText(table, program).c_str(), stdout);
        return doneStatus;
    }
    if (showVersion) {
        // The project's version, which the programs share with the library they are built against.
        std::printf("%s " TARNEL_VERSION_STRING ", libtarnel %s\n", program, tarnel_version());
        return doneStatus;
    }
    // No status means that the program should go on to its work.
    return std::nullopt;
}
