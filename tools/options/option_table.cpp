/*
 * Builds an option table from a text with one row per line and fields separated by "|".
 * TableReader goes through the rows in order, adding options, rules and help items, and stops at
 * the first fault, which it keeps in the table with its line number. Rows for library settings
 * take their kind, range and help from the library where the row leaves them out. After the last
 * row, each setting that no row targets gets an option of its own. A caller should look at the
 * fault before using the table.
 */
#include "tools/options/option_table.h"

#include <tarnel/tarnel.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

using SettingInfo = struct tarnel_setting_info;

// Strips spaces only; tabs stay.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator)) parts.push_back(Trimmed(part));
    // getline reports no empty field after a final separator, so it is added here. Without it, an
    // option row that ends in "|" because its help is empty would count five fields instead of six
    // and be refused.
    if (!text.empty() && text.back() == separator) parts.push_back("");
    return parts;
}

// Splitting at each space leaves empty parts where several stand together; they are dropped.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    for (const std::string& word : Split(text, ' '))
        if (!word.empty()) words.push_back(word);
    return words;
}

std::string Joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// A whole number that fills the text, with a sign or not.
bool ReadInteger(const std::string& text, int64_t* value) {
    // strtoll would read an empty text as 0 and stop at its end, which the test below would
    // accept.
    if (text.empty()) return false;
    char* end = nullptr;
    *value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

// "LOW..HIGH" or "LOW<..HIGH".
bool ReadRange(const std::string& text, OptionSpec* spec) {
    // "0<..60" gives low 0, high 60 and lowRefused, so 0 itself is out of range. Equal bounds are
    // a valid range, reversed ones are not.
    const size_t dots = text.find("..");
    if (dots == std::string::npos) return false;
    std::string low = text.substr(0, dots);
    spec->lowRefused = !low.empty() && low.back() == '<';
    if (spec->lowRefused) low.pop_back();
    return ReadInteger(low, &spec->low) && ReadInteger(text.substr(dots + 2), &spec->high) && spec->low <= spec->high;
}

// The library's settings, by index.
std::vector<SettingInfo> LibrarySettings() {
    std::vector<SettingInfo> settings(static_cast<size_t>(tarnel_setting_count()));
    for (size_t i = 0; i < settings.size(); ++i) {
        // The size goes in before the library fills the entry.
        settings[i].struct_size = sizeof(SettingInfo);
        tarnel_setting_info(int(i), &settings[i]);
    }
    return settings;
}

// A setting's value in the settings.
int ValueOf(const tarnel_settings& settings, const SettingInfo& setting) {
    // A flag is one bit of the shared flags word and comes out as 0 or 1. Any other setting is an
    // int at a byte offset within the struct, copied out with memcpy because the offset is known
    // only at run time.
    if (setting.kind == TARNEL_SETTING_FLAG) return (settings.flags & setting.flag) != 0;
    int value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(&settings) + setting.offset, sizeof value);
    return value;
}

// The range, and a setting's default, at the end of the help.
void AddRangeToHelp(OptionSpec& spec, const SettingInfo* setting, const tarnel_settings& defaults) {
    std::string range;
    if (spec.kind == OptionKind::Count || spec.kind == OptionKind::Time) {
        const std::string unit = spec.kind == OptionKind::Time ? " seconds" : "";
        range = spec.lowRefused ? "above " + std::to_string(spec.low) + ", at most " + std::to_string(spec.high) + unit
                                : std::to_string(spec.low) + " to " + std::to_string(spec.high) + unit;
        // The offset is added so that the default is shown in the option's own numbers: a repeats
        // of 0 under the target "repeats+1" reads "default 1".
        if (setting != nullptr) range += ", default " + std::to_string(ValueOf(defaults, *setting) + spec.settingOffset);
    } else if (spec.kind == OptionKind::Choice && setting != nullptr) {
        // A default that matches none of the choices is left out of the help.
        const int index = ValueOf(defaults, *setting) - spec.firstChoice;
        if (index >= 0 && size_t(index) < spec.choices.size()) range = "default " + spec.choices[size_t(index)];
    }
    if (!range.empty()) spec.help += (spec.help.empty() ? "" : " ") + ("(" + range + ")");
}

// Gathers one table. A reader is meant for one Read, since rows are added to the same table
// member, and the defaults are held by reference and must live until Read returns.
class TableReader {
public:
    explicit TableReader(const tarnel_settings& defaultsIn) : defaults(defaultsIn) {}

    OptionTable Read(const std::string& text) {
        std::istringstream lines(text);
        std::string line;
        int number = 0;
        size_t settingsMark = std::string::npos;
        while (table.fault.empty() && std::getline(lines, line)) {
            // Blank lines and comments are counted too, so that the number in a fault is the
            // line's place in the text.
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The blank test comes first, which guarantees a first character here and a first
            // field after the split. A "#" starts a comment only in the first column.
            if (Trimmed(line).empty() || line[0] == '#') continue;
            const std::vector<std::string> fields = Split(line, '|');
            const std::string& what = fields[0];
            const std::string rest = fields.size() > 1 ? fields[1] : "";
            if (what == "usage") {
                table.usage = rest;
            } else if (what == "text") {
                table.help.push_back({rest});
            } else if (what == "rule") {
                ReadRule(rest);
            } else if (what == "settings") {
                // Remembers how many help items stand before this row, which is where the options
                // for the remaining settings go in.
                settingsMark = table.help.size();
            } else if (fields.size() == 6) {
                ReadOption(fields);
            } else {
                table.fault = "not a row of the table";
            }
            if (!table.fault.empty()) table.fault = "line " + std::to_string(number) + ": " + table.fault;
        }
        // Has to wait for the last row, since any row may still name a setting. A fault found here
        // carries no line number.
        if (table.fault.empty()) AddUnnamedSettings(settingsMark);
        return table;
    }

private:
    void ReadRule(const std::string& text) {
        const std::vector<std::string> words = Words(text);
        // Both options must stand above the rule. Options made for the remaining settings come
        // after all rows, so a rule cannot name them.
        if (words.size() != 3 || (words[1] != "needs" && words[1] != "excludes") || !table.Find(words[0]) ||
            !table.Find(words[2])) {
            table.fault = "a rule is OPTION needs OTHER or OPTION excludes OTHER";
            return;
        }
        table.rules.push_back({words[0], words[2], words[1] == "needs"});
    }

    void ReadOption(const std::vector<std::string>& fields) {
        OptionSpec spec;
        spec.names = Words(fields[0]);
        spec.valueName = fields[1];
        const std::string& kind = fields[2];
        const std::string& range = fields[3];
        spec.target = fields[4];
        spec.help = fields[5];
        const SettingInfo* setting = nullptr;
        if (kind == "switch") {
            spec.kind = OptionKind::Switch;
        } else if (kind == "text") {
            spec.kind = OptionKind::Text;
        } else if (kind == "count" || kind == "time") {
            spec.kind = kind == "count" ? OptionKind::Count : OptionKind::Time;
            if (!ReadRange(range, &spec)) table.fault = "a range is LOW..HIGH or LOW<..HIGH";
        } else if (kind == "choice") {
            spec.kind = OptionKind::Choice;
            spec.choices = Words(range);
        } else if (kind == "setting") {
            // This may also change the target, cutting off its offset, and fill in an empty help.
            setting = TakeSetting(range, spec);
        } else {
            table.fault = "no kind '" + kind + "'";
        }
        // OptionSpec::Name relies on there being at least one name.
        if (spec.names.empty()) table.fault = "an option without a name";
        if (!table.fault.empty()) return;
        Finish(spec, setting);
    }

    // The setting named by the target ("repeats+1": the option is repeats + 1), and the option's kind,
    // range and names from it unless the range names them.
    const SettingInfo* TakeSetting(const std::string& range, OptionSpec& spec) {
        const size_t plus = spec.target.find('+');
        int64_t offset = 0;
        if (plus != std::string::npos && !ReadInteger(spec.target.substr(plus + 1), &offset)) {
            table.fault = "a setting's offset is +NUMBER";
            return nullptr;
        }
        spec.target = spec.target.substr(0, plus);
        spec.settingOffset = int(offset);
        const auto found = std::find_if(settings.begin(), settings.end(),
                                        [&](const SettingInfo& s) { return spec.target == s.name; });
        if (found == settings.end()) {
            table.fault = "the library has no setting '" + spec.target + "'";
            return nullptr;
        }
        // The index in this list is the library's own index of the setting, as LibrarySettings
        // asked for them in that order.
        spec.setting = int(found - settings.begin());
        const SettingInfo& setting = *found;
        int64_t value = 0;
        // The form of the range decides the kind, and the order of the tests matters. "=2" makes a
        // switch that sets 2, "1..8" a count, and any other text a list of choices; only an empty
        // range leaves the kind to the library.
        if (range.size() > 1 && range[0] == '=' && ReadInteger(range.substr(1), &value)) {
            spec.kind = OptionKind::Switch;
            spec.switchValue = int(value);
        } else if (range.find("..") != std::string::npos) {
            spec.kind = OptionKind::Count;
            if (!ReadRange(range, &spec)) table.fault = "a range is LOW..HIGH or LOW<..HIGH";
        } else if (!range.empty() || setting.kind == TARNEL_SETTING_CHOICE) {
            spec.kind = OptionKind::Choice;
            spec.choices = Words(range);
            // Choices listed in the row stand for the values 0, 1, 2 and so on. The library's own
            // names start at the setting's minimum: with a minimum of 1, the first name stands for
            // 1.
            spec.firstChoice = range.empty() ? setting.minimum : 0;
            // Runs only when the row lists no choices of its own.
            for (int v = setting.minimum; range.empty() && v <= setting.maximum; ++v)
                spec.choices.push_back(setting.value_names[v - setting.minimum]);
        } else if (setting.kind == TARNEL_SETTING_FLAG) {
            spec.kind = OptionKind::Switch;
        } else {
            spec.kind = OptionKind::Count;
            // The library's bounds move by the offset into the option's numbers: 0 to 9 under "+1"
            // becomes 1 to 10.
            spec.low = int64_t(setting.minimum) + offset;
            spec.high = int64_t(setting.maximum) + offset;
        }
        if (spec.help.empty()) spec.help = setting.help;
        return &setting;
    }

    // The last step for options from rows and for those made from settings alike. The value name
    // of a choice must be filled in before the check, which would otherwise refuse a choice whose
    // row leaves it empty.
    void Finish(OptionSpec& spec, const SettingInfo* setting) {
        if (spec.kind == OptionKind::Choice && spec.valueName.empty()) spec.valueName = Joined(spec.choices, "|");
        if ((spec.kind == OptionKind::Switch) != spec.valueName.empty()) {
            table.fault = "a switch names no value, and every other option does";
            return;
        }
        AddRangeToHelp(spec, setting, defaults);
        for (const std::string& name : spec.names)
            if (table.Find(name) != nullptr) table.fault = "two options named " + name;
        // The index is taken before the option is added, so it is the place the option is about to
        // get.
        table.help.push_back({"", int(table.options.size())});
        table.options.push_back(spec);
    }

    // Each library setting that no row sets is an option of its own, where the table marks them (else at
    // the end), so that a setting the library gains reaches the command line by itself.
    void AddUnnamedSettings(size_t mark) {
        std::vector<OptionTable::HelpItem> moved;
        // The help after the mark is set aside, the new options add theirs at the end, and the
        // part set aside follows them again. Without a mark nothing is moved.
        if (mark != std::string::npos) moved.assign(table.help.begin() + ptrdiff_t(mark), table.help.end());
        if (mark != std::string::npos) table.help.resize(mark);
        for (const SettingInfo& setting : settings) {
            // Only targets are compared, so several rows may share one setting, and a single one
            // of them is enough to keep it from being added here.
            const bool named = std::any_of(table.options.begin(), table.options.end(),
                                           [&](const OptionSpec& spec) { return spec.target == setting.name; });
            if (named) continue;
            std::string name = setting.name;
            // Only the option's name changes, so a setting a_b is offered as --a-b; the target
            // keeps the library's spelling, which TakeSetting looks up.
            std::replace(name.begin(), name.end(), '_', '-');
            OptionSpec spec;
            spec.names = {"--" + name};
            spec.target = setting.name;
            // Finish fills in the value name of a choice, and a flag becomes a switch, which must
            // have none.
            spec.valueName = setting.kind == TARNEL_SETTING_NUMBER ? "N" : "";
            TakeSetting("", spec);
            Finish(spec, &setting);
        }
        table.help.insert(table.help.end(), moved.begin(), moved.end());
    }

    std::vector<SettingInfo> settings = LibrarySettings();
    const tarnel_settings& defaults;
    OptionTable table;
};

}  // namespace

// The name used in messages: the first long one, or the first of all when there is no long one.
const std::string& OptionSpec::Name() const {
    for (const std::string& name : names)
        if (name.compare(0, 2, "--") == 0) return name;
    return names.front();
}

// Takes the whole name, dashes included, with no abbreviations. The pointer leads into the options
// vector, so it does not survive adding an option or the end of the table.
const OptionSpec* OptionTable::Find(const std::string& name) const {
    for (const OptionSpec& spec : options)
        if (std::find(spec.names.begin(), spec.names.end(), name) != spec.names.end()) return &spec;
    return nullptr;
}

// Uses the library's initial settings as the defaults. The local stays alive for the whole call,
// which is as long as the reader refers to it.
OptionTable ReadOptionTable(const std::string& text) {
    tarnel_settings defaults;
    tarnel_settings_init(&defaults);
    return ReadOptionTable(text, defaults);
}

// The defaults affect only what the help shows; they are not stored as values of the options.
OptionTable ReadOptionTable(const std::string& text, const tarnel_settings& defaults) {
    return TableReader(defaults).Read(text);
}
