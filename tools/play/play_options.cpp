#include "tools/play/play_options.h"

#include "tools/options/command_line.h"

namespace {

// The sound played when --sound names none.
constexpr int kDefaultSound = TARNEL_SOUND_BEST;

// What the composer heard: the tracker's rules and the full format, in the sound --sound names (the best
// by default).
tarnel_settings PlayDefaults(int sound) {
    tarnel_settings settings;
    tarnel_settings_init(&settings);
    settings.flags |= TARNEL_FULL_FORMAT;
    settings.playback = TARNEL_PLAYBACK_TRACKER;
    tarnel_settings_sound(&settings, sound);
    return settings;
}

// What each of the table's targets sets, but the library's settings.
void Take(const GivenOption& given, PlayOptions& options) {
    const std::string& target = given.spec->target;
    if (target == "start") {
        options.startSeconds = given.number;
    } else if (target == "shuffle") {
        options.shuffle = true;
    } else if (target == "quiet") {
        options.quiet = true;
    } else if (target == "help") {
        options.showHelp = true;
    } else if (target == "version") {
        options.showVersion = true;
    }
}

}  // namespace

const OptionTable& PlayOptionTable() {
    static const OptionTable table = ReadOptionTable(PlayOptionTableText(), PlayDefaults(kDefaultSound));
    return table;
}

ParsedPlayOptions ParsePlayOptions(int argc, const char* const* argv) {
    ParsedPlayOptions result;
    const OptionTable& table = PlayOptionTable();
    if (!table.fault.empty()) {
        result.error = "the table of options: " + table.fault;
        return result;
    }
    const CommandLine line = ReadCommandLine(table, argc, argv);
    PlayOptions& options = result.options;
    int sound = kDefaultSound;
    for (const GivenOption& given : line.given) {
        if (given.spec->target == "sound") sound = int(given.number);
        Take(given, options);
    }
    result.error = line.error;
    if (result.error.empty() && line.operands.empty() && !options.showHelp && !options.showVersion)
        result.error = "no file or folder given";
    if (result.error.empty()) result.error = BrokenRule(table, line.given);
    if (!result.error.empty()) return result;
    options.paths = line.operands;
    // The sound first, wherever --sound stands; then the settings, the last of each counting.
    options.settings = PlayDefaults(sound);
    SetGivenSettings(line.given, &options.settings);
    return result;
}
