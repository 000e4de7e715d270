/*
 * Runs a whole playing session, from the list of files to the exit status. RunPlay opens the
 * device, starts the playback thread and then stays in one of two loops of PlaySession, plain
 * lines or the terminal block. Each turn of a loop takes the latest view from the playback thread,
 * lets the controller follow it, and then acts and reports from that same view. Both loops end on
 * a signal, a lost device or the end of the list, after which RunPlay takes everything down in a
 * fixed order.
 */
#include "tools/play/play_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "tools/play/audio_output.h"
#include "tools/play/play_block.h"
#include "tools/play/play_controller.h"
#include "tools/play/play_signals.h"
#include "tools/play/playback_thread.h"
#include "tools/play/playlist.h"
#include "tools/play/terminal_screen.h"
#include "tools/render/progress.h"

namespace {

// How often the screen is drawn and the view looked at.
constexpr int kLookMilliseconds = 50;
constexpr int kVolumeStep = 10;

void PrintProblem(const std::string& line) { std::fprintf(stderr, "tarnel-play: %s\n", line.c_str()); }

std::string PlainLine(const SongCard& song, size_t fileCount) {
    std::string line = "Playing " + std::to_string(song.fileIndex + 1) + " of " + std::to_string(fileCount) + ": " +
                       song.path;
    if (!song.songName.empty()) line += " \"" + song.songName + "\"";
    if (song.subsongCount > 1)
        line += ", subsong " + std::to_string(song.subsong + 1) + " of " + std::to_string(song.subsongCount);
    // A duration of UINT64_MAX marks a song without an end, for which there is no time to print.
    line += song.duration == UINT64_MAX ? ", looping" : ", " + FormatSongTime(song.duration, uint32_t(song.rate));
    return line;
}

class PlaySession {
public:
    PlaySession(PlayController& controllerIn, PlaybackThread& playbackIn, AudioOutput& outputIn)
        : controller(controllerIn), playback(playbackIn), output(outputIn) {}

    // Without a terminal: a line as each file starts, problems as they come. The signal that ended it,
    // or 0.
    int RunPlain() {
        for (;;) {
            const PlaybackView& view = Look();
            for (const SongCard& started : controller.TakeStarted(view))
                std::printf("%s\n", PlainLine(started, controller.FileCount()).c_str());
            // Output to a pipe or a file is buffered in full, so without the flush the lines would
            // come long after the songs they tell of.
            std::fflush(stdout);
            ReportProblems();
            // Over may add a last problem after the report above; RunPlay's closing ReportProblems
            // prints it.
            if (Over(view) || EndingSignal() != 0) return EndingSignal();
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookMilliseconds));
        }
    }

    // On the terminal: the block and the keys; problems shown in the block and printed after. The
    // signal that ended it, or 0.
    int RunScreen(TerminalScreen& screen) {
        bool showMessage = false;
        for (;;) {
            // The loop has no other sleep, so the wait passed here sets how often the block is
            // redrawn.
            const int key = screen.ReadKey(kLookMilliseconds);
            if (TakeStopRequest()) screen.Suspend();
            if (TakeContinued()) screen.TakeBack();
            const PlaybackView& view = Look();
            const KeyAction action = ActionForKey(key);
            // Leaving by the quit key gives 0 unless an ending signal has come as well, so RunPlay
            // then exits with a normal status.
            if (action.action == PlayAction::Quit || EndingSignal() != 0) return EndingSignal();
            if (action.action == PlayAction::ToggleMessage) showMessage = !showMessage;
            if (action.action == PlayAction::VolumeUp || action.action == PlayAction::VolumeDown) {
                // The volume moves in steps of 10 and stops at the ends: at 100 another step up
                // leaves 100.
                volume = std::clamp(volume + (action.action == PlayAction::VolumeUp ? kVolumeStep : -kVolumeStep), 0, 100);
                output.SetVolume(volume);
            }
            controller.Act(action, view);
            controller.TakeStarted(view);  // the block tells no start, but the cards of songs gone go
            if (Over(view)) return 0;
            // Paused, the block holds at once where the song will go on from, though the sound queued
            // before the pause still plays.
            BlockModel model;
            const uint64_t shownId = view.paused ? view.currentSongId : view.heard.songId;
            model.song = controller.Card(shownId);
            model.fileCount = controller.FileCount();
            model.position = view.paused ? view.currentPosition : view.heard.position;
            model.levels = view.heard.levels;
            model.paused = view.paused;
            // The mutes belong to the current song; while the tail of an earlier one is still
            // heard, its meters show no mute marks.
            model.mutedChannels = shownId == view.currentSongId ? view.mutedChannels : 0;
            model.volumePercent = volume;
            model.showMessage = showMessage;
            if (!controller.Problems().empty()) model.problem = controller.Problems().back();
            screen.Show(LayOutBlock(model, screen.Columns(), screen.Rows()));
        }
    }

    void ReportProblems() {
        // The count of problems already printed is kept between calls, so calling this again
        // prints only those added since.
        for (; reported < controller.Problems().size(); ++reported) PrintProblem(controller.Problems()[reported]);
    }

private:
    const PlaybackView& Look() {
        // The controller follows each view before a loop uses it, so the cards and problems read
        // afterwards match that view.
        const PlaybackView& view = playback.View();
        controller.Follow(view);
        return view;
    }

    bool Over(const PlaybackView& view) {
        if (view.deviceLost) {
            // Both loops end as soon as this returns true, so the problem is added once.
            controller.AddProblem("Audio device lost");
            return true;
        }
        return view.finished;
    }

    PlayController& controller;
    PlaybackThread& playback;
    AudioOutput& output;
    int volume = 100;
    size_t reported = 0;
};

}  // namespace

int RunPlay(const PlayOptions& options) {
    Playlist playlist = MakePlaylist(options.paths);
    if (options.shuffle) {
        std::mt19937 random{std::random_device{}()};
        ShufflePlaylist(playlist, random);
    }
    CatchEndingSignals();
    AudioOutput output;
    const std::string deviceProblem = output.Open(uint32_t(options.settings.sample_rate), options.settings.channels);
    if (!deviceProblem.empty()) {
        // No controller exists yet to collect the problems, so they are printed directly, the
        // playlist's before the device's.
        for (const std::string& problem : playlist.problems) PrintProblem(problem);
        PrintProblem(deviceProblem);
        return kPlayExitFailed;
    }
    PlaybackThread playback(output);
    // The controller gets the channel count the device was opened with, which is 1 on a mono
    // device even when the options ask for 2.
    PlayController controller(playlist.files, options, output.Channels(), playback);
    for (const std::string& problem : playlist.problems) controller.AddProblem(problem);
    PlaySession session(controller, playback, output);
    // Begin comes before the playback thread starts, so a failure here has no running thread to
    // stop.
    if (!controller.Begin()) {
        session.ReportProblems();
        return kPlayExitFailed;
    }
    playback.Start();

    // The stop signals are caught before curses starts, which would take them otherwise.
    TerminalScreen screen;
    if (!options.quiet) CatchStopSignals();
    // When the screen cannot be opened, the session falls back to plain lines, and the stop
    // signals caught for the screen are released.
    const bool onScreen = !options.quiet && screen.Open();
    if (!onScreen) ReleaseStopSignals();
    const int endingSignal = onScreen ? session.RunScreen(screen) : session.RunPlain();
    // The order matters: the thread that fills the buffers ends before the device closes, and the
    // screen closes before the problems are printed, so they land on the ordinary terminal. Ending
    // by the signal comes last, once all this is done.
    playback.Stop();
    output.Close();
    screen.Close();
    session.ReportProblems();
    if (endingSignal != 0) EndBySignal(endingSignal);
    return controller.AnyFailed() ? kPlayExitFailed : kPlayExitPlayed;
}
