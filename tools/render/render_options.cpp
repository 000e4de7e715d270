/*
 * Turns the arguments into RenderOptions through a table of options that is read once and shared.
 * ReadCommandLine matches the arguments to the table, Take copies what concerns the renderer, and
 * SetGivenSettings fills in the library's settings from the same list. The first error found is
 * the one reported, so the checks run from the table itself to the rules between options.
 */
#include "tools/render/render_options.h"

#include <filesystem>

#include "tools/options/command_line.h"

namespace {

// The switches of the table's targets, each a flag of the options.
struct SwitchTarget {
    const char* target;
    bool RenderOptions::*flag;
};

constexpr SwitchTarget kSwitches[] = {
    {"force", &RenderOptions::force},           {"float", &RenderOptions::floatSamples},
    {"stems", &RenderOptions::stems},           {"loop_chunk", &RenderOptions::loopChunk},
    {"info", &RenderOptions::showInfo},         {"help", &RenderOptions::showHelp},
    {"version", &RenderOptions::showVersion},
};

// What each of the table's targets sets, but the library's settings.
void Take(const GivenOption& given, RenderOptions& options) {
    const std::string& target = given.spec->target;
    // A target that matches nothing here or below is passed over; ParseRenderOptions deals with
    // the sound and the library's settings.
    for (const SwitchTarget& entry : kSwitches)
        if (target == entry.target) options.*entry.flag = true;
    if (target == "output") {
        // Both fields are set each time, so the last -o wins whole: after "-o a.wav -o -" the path
        // is empty, and the other way round the flag is false again.
        options.toStandardOutput = given.text == "-";
        options.outputPath = options.toStandardOutput ? "" : given.text;
    } else if (target == "cap") {
        options.capSeconds = given.number;
    } else if (target == "start") {
        options.startSeconds = given.number;
    } else if (target == "mutes") {
        options.mutedChannels.push_back(int(given.number));
    }
}

}  // namespace

const OptionTable& RenderOptionTable() {
    static const OptionTable table = ReadOptionTable(RenderOptionTableText());
    return table;
}

ParsedOptions ParseRenderOptions(int argc, const char* const* argv) {
    ParsedOptions result;
    const OptionTable& table = RenderOptionTable();
    if (!table.fault.empty()) {
        result.error = "the table of options: " + table.fault;
        return result;
    }
    const CommandLine line = ReadCommandLine(table, argc, argv);
    result.error = line.error;
    RenderOptions& options = result.options;
    int sound = TARNEL_SOUND_DEFAULT;
    for (const GivenOption& given : line.given) {
        if (given.spec->target == "sound") sound = int(given.number);
        Take(given, options);
    }
    if (!result.error.empty()) return result;
    if (line.operands.size() > 1) {
        result.error = "more than one module given ('" + line.operands[1] + "')";
        return result;
    }
    // Help and version need no module, so an empty modulePath can leave here without an error.
    if (line.operands.empty() && !options.showHelp && !options.showVersion) {
        result.error = "no module given";
        return result;
    }
    result.error = BrokenRule(table, line.given);
    if (!line.operands.empty()) options.modulePath = line.operands[0];
    if (result.error.empty() && options.stems && options.toStandardOutput)
        result.error = "--stems does not go with -o -: the stems are files beside the output";
    // DefaultOutputName would make "-.wav" of it; --info writes no WAV and so needs no name.
    if (result.error.empty() && options.modulePath == "-" && options.outputPath.empty() && !options.toStandardOutput &&
        !options.showInfo)
        result.error = "a module read from standard input has no name to give the output: name it with -o";
    // The sound first, wherever --sound stands; then the settings, the last of each counting.
    tarnel_settings_init(&options.settings);
    tarnel_settings_sound(&options.settings, sound);
    SetGivenSettings(line.given, &options.settings);
    return result;
}

std::string DefaultOutputName(const std::string& modulePath) {
    std::filesystem::path name = std::filesystem::path(modulePath).filename();
    // A path ending in a slash has no file name: "songs/" gives "render.wav".
    if (name.empty() || name == "." || name == "..") name = "render";
    // Only the last extension is replaced, and the folder is gone already: "songs/a.b.it" gives
    // "a.b.wav".
    name.replace_extension(".wav");
    return name.string();
}
