/*
 * Keeps the audio thread supplied with a song to follow the current one. A file that opens gets a
 * rising id and a card, and its song crosses over as a command; the published view brings back
 * ids, which lead to the cards again. Begin hands over the first song, and Follow, given view
 * after view, queues what comes next. A key can break into that order through Act, and Follow then
 * goes on from whichever file was handed over last.
 */
#include "tools/play/play_controller.h"

#include <cmath>
#include <utility>

namespace {

constexpr int64_t kShortSeekSeconds = 5;
constexpr int64_t kLongSeekSeconds = 30;

}  // namespace

PlayController::PlayController(std::vector<std::string> filesIn, const PlayOptions& optionsIn, int channels,
                               PlaybackThread& playbackIn)
    : files(std::move(filesIn)), options(optionsIn), playback(playbackIn) {
    // The audio thread steps through its buffers by the output's channel count, so songs have to
    // render with that same count.
    options.settings.channels = channels;
}

bool PlayController::Begin() { return HandOverFrom(0, 1, PlayCommandKind::Play); }

void PlayController::Follow(const PlaybackView& view) {
    if (followHandedOver || lastHandedOver == 0 || view.nextQueued) return;
    // An earlier song is still being rendered, so the one handed over last has yet to get its
    // turn.
    if (view.currentSongId != 0 && view.currentSongId != lastHandedOver) return;
    const SongCard* last = Card(lastHandedOver);
    if (last == nullptr) return;
    // Files that fail to open are passed over here, each leaving its problem line; the list ends
    // only when no later file opens.
    if (!HandOverFrom(last->fileIndex + 1, 1, PlayCommandKind::Queue)) {
        playback.Send(PlayCommand{PlayCommandKind::EndOfList});
        followHandedOver = true;
    }
}

void PlayController::Act(const KeyAction& key, const PlaybackView& view) {
    switch (key.action) {
    case PlayAction::TogglePause: playback.Send({PlayCommandKind::TogglePause}); break;
    // The members stand in the order kind, song, songId, frames, channel. At 48000 frames a second
    // this sends -240000.
    case PlayAction::SeekBack: playback.Send({PlayCommandKind::SeekBy, nullptr, 0, -FramesOf(kShortSeekSeconds)}); break;
    case PlayAction::SeekOn: playback.Send({PlayCommandKind::SeekBy, nullptr, 0, FramesOf(kShortSeekSeconds)}); break;
    case PlayAction::SeekFarBack: playback.Send({PlayCommandKind::SeekBy, nullptr, 0, -FramesOf(kLongSeekSeconds)}); break;
    case PlayAction::SeekFarOn: playback.Send({PlayCommandKind::SeekBy, nullptr, 0, FramesOf(kLongSeekSeconds)}); break;
    case PlayAction::SeekToStart: playback.Send({PlayCommandKind::SeekToStart}); break;
    case PlayAction::ToggleMute: playback.Send({PlayCommandKind::ToggleMute, nullptr, 0, 0, key.channel}); break;
    case PlayAction::NextFile: playback.Send({PlayCommandKind::Next}); break;
    case PlayAction::PreviousFile: {
        const SongCard* playing = Playing(view);
        if (playing == nullptr) break;
        // Before the first file that plays: its start again.
        if (playing->fileIndex == 0 || !HandOverFrom(playing->fileIndex - 1, -1, PlayCommandKind::Play))
            playback.Send({PlayCommandKind::SeekToStart});
        break;
    }
    case PlayAction::PreviousSubsong:
    case PlayAction::NextSubsong:
        if (const SongCard* playing = Playing(view))
            ChangeSubsong(*playing, key.action == PlayAction::NextSubsong ? 1 : -1);
        break;
    case PlayAction::None:
    case PlayAction::VolumeUp:
    case PlayAction::VolumeDown:
    case PlayAction::ToggleMessage:
    case PlayAction::Redraw:
    case PlayAction::Quit: break;
    }
}

std::vector<SongCard> PlayController::TakeStarted(const PlaybackView& view) {
    // At the end no song is heard any more, so the last id handed over stands in and no card stays
    // untold.
    const uint64_t upTo = view.finished ? lastHandedOver : view.heard.songId;
    std::vector<SongCard> started;
    for (auto it = cards.begin(); it != cards.end();) {
        // Takes the whole range of ids passed since the last call, so a song that began and ended
        // between two calls is still told. The cards are copied because the originals may be
        // erased just below.
        if (it->first > lastStarted && it->first <= upTo) started.push_back(it->second);
        // A card goes once its song is neither heard nor waiting to be.
        if (it->first < upTo)
            it = cards.erase(it);
        else
            ++it;
    }
    // Silence gives an upTo of 0; lowering lastStarted to that would tell the same songs again.
    if (upTo > lastStarted) lastStarted = upTo;
    return started;
}

// The pointer leads into the map: later hand-overs leave it valid, but TakeStarted may erase its
// card.
const SongCard* PlayController::Card(uint64_t id) const {
    const auto found = cards.find(id);
    return found != cards.end() ? &found->second : nullptr;
}

void PlayController::AddProblem(const std::string& line) { problems.push_back(line); }

std::optional<SongCard> PlayController::Open(size_t fileIndex, int subsong, bool atStart, tarnel_song** song) {
    const std::string& path = files[fileIndex];
    tarnel_settings settings = options.settings;
    settings.subsong = subsong;
    const tarnel_status status = tarnel_open_file(path.c_str(), &settings, song);
    if (status != TARNEL_OK) {
        AddProblem(path + ": " + tarnel_status_text(status));
        return std::nullopt;
    }
    // The start time counts for files reached through the list, not for a change of subsong. 1.5
    // seconds at 44100 frames a second is frame 66150.
    if (atStart && options.startSeconds > 0)
        tarnel_seek_frame(*song, uint64_t(std::llround(options.startSeconds * settings.sample_rate)));
    SongCard card = ReadSongCard(*song);
    // Ids start at 1, which leaves 0 to mean no song. A file opened again gets a new id, so ids
    // follow the order of opening and not the list.
    card.id = ++lastId;
    card.fileIndex = fileIndex;
    card.path = path;
    card.subsong = subsong;
    return card;
}

bool PlayController::HandOverFrom(size_t fileIndex, int step, PlayCommandKind kind) {
    // A step of -1 becomes the largest size_t, and adding it wraps: from 2 the index goes to 1,
    // then 0, then far past files.size(), which ends the loop.
    for (size_t index = fileIndex; index < files.size(); index += size_t(step)) {
        tarnel_song* song = nullptr;
        if (std::optional<SongCard> card = Open(index, options.settings.subsong, true, &song)) {
            HandOver(kind, song, std::move(*card));
            return true;
        }
    }
    return false;
}

void PlayController::HandOver(PlayCommandKind kind, tarnel_song* song, SongCard card) {
    const uint64_t id = card.id;
    // A refused song was never taken over, so it is closed here. lastHandedOver keeps its value,
    // which lets a later Follow try again.
    if (!playback.Send({kind, song, id})) {
        tarnel_close(song);
        return;
    }
    cards.emplace(id, std::move(card));
    lastHandedOver = id;
    // Play and Queue also clear the audio thread's mark for the end of the list, so what follows
    // this song has to be sent anew.
    followHandedOver = false;
}

// Opens the same file again at the neighbouring subsong; past either end nothing happens. Play
// also drops the song that waited, and Follow queues the next file again from the new card's
// fileIndex.
void PlayController::ChangeSubsong(const SongCard& card, int step) {
    const int subsong = card.subsong + step;
    if (subsong < 0 || subsong >= card.subsongCount) return;
    tarnel_song* song = nullptr;
    if (std::optional<SongCard> opened = Open(card.fileIndex, subsong, false, &song))
        HandOver(PlayCommandKind::Play, song, std::move(*opened));
}

int64_t PlayController::FramesOf(int64_t seconds) const { return seconds * options.settings.sample_rate; }

// Id 0 has no card, so when no song is current the keys act on the last one handed over.
const SongCard* PlayController::Playing(const PlaybackView& view) const {
    const SongCard* current = Card(view.currentSongId);
    return current != nullptr ? current : Card(lastHandedOver);
}
