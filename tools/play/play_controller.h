#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/play/key_actions.h"
#include "tools/play/play_options.h"
#include "tools/play/playback_thread.h"
#include "tools/play/song_card.h"

// The listener's side of playback, on the main thread: it opens the files of the list, hands each
// song to the audio thread as the one before it plays, and turns what a key asks into commands. A file
// that cannot be played is one problem line (its name and the system's text), and the list goes on.
class PlayController {
public:
    // Every file is opened with the options' settings, in the output's channels.
    PlayController(std::vector<std::string> filesIn, const PlayOptions& optionsIn, int channels,
                   PlaybackThread& playbackIn);

    // Opens the first file that can be played and hands it over; false when none can.
    bool Begin();
    // After each look at the view: hands over what follows the last song handed over, once it is the
    // one playing (or has ended) and nothing waits after it.
    void Follow(const PlaybackView& view);
    // Carries out a key's action; the volume and the message are the screen's, not the audio thread's.
    void Act(const KeyAction& key, const PlaybackView& view);

    // The songs that have begun to be heard since the last call, in the order they played (at the
    // list's end: every song handed over and not yet told); their cards stay until the next call.
    std::vector<SongCard> TakeStarted(const PlaybackView& view);
    const SongCard* Card(uint64_t id) const;
    size_t FileCount() const { return files.size(); }
    const std::vector<std::string>& Problems() const { return problems; }
    void AddProblem(const std::string& line);
    bool AnyFailed() const { return !problems.empty(); }

private:
    std::optional<SongCard> Open(size_t fileIndex, int subsong, bool atStart, tarnel_song** song);
    // The first file from fileIndex on (step 1) or back (step -1, down to the first) that opens, handed
    // over as `kind`.
    bool HandOverFrom(size_t fileIndex, int step, PlayCommandKind kind);
    void HandOver(PlayCommandKind kind, tarnel_song* song, SongCard card);
    void ChangeSubsong(const SongCard& card, int step);
    // The song that is rendered now, or failing that the last one handed over.
    const SongCard* Playing(const PlaybackView& view) const;
    int64_t FramesOf(int64_t seconds) const;

    std::vector<std::string> files;
    PlayOptions options;
    PlaybackThread& playback;
    std::map<uint64_t, SongCard> cards;
    std::vector<std::string> problems;
    uint64_t lastId = 0;
    uint64_t lastHandedOver = 0;
    bool followHandedOver = false;  // what comes after lastHandedOver has been handed over too
    uint64_t lastStarted = 0;
};
