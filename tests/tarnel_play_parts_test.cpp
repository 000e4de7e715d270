// tarnel-play's parts on their own: its command line, its list of files, the block it draws, the keys,
// and the two hand-offs between its threads.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <algorithm>
#include <curses.h>
#include <filesystem>
#include <thread>

#include "support/file_bytes.h"
#include "support/render_process.h"
#include "tools/play/handoff.h"
#include "tools/play/key_actions.h"
#include "tools/play/play_block.h"
#include "tools/play/play_options.h"
#include "tools/play/playlist.h"

namespace {

// Puts the program's name in front, as in a real argv, so a test lists only what a user would type
// after it.
ParsedPlayOptions Parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tarnel-play");
    return ParsePlayOptions(int(arguments.size()), arguments.data());
}

TEST(PlayOptionsTest, TheDefaultsAreTheTrackersRulesTheFullFormatAndTheBestSoundForOnePass) {
    const ParsedPlayOptions parsed = Parse({"song.it"});
    ASSERT_EQ(parsed.error, "");
    const tarnel_settings& settings = parsed.options.settings;
    // The expected sound comes from the library's own best preset, so this test keeps holding when
    // the preset's values change. Only the full-format flag is added on top of it.
    tarnel_settings best;
    tarnel_settings_init(&best);
    tarnel_settings_sound(&best, TARNEL_SOUND_BEST);
    EXPECT_EQ(settings.flags, best.flags | TARNEL_FULL_FORMAT);
    EXPECT_EQ(settings.interpolation, best.interpolation);
    EXPECT_EQ(settings.ramping, best.ramping);
    EXPECT_EQ(settings.stereo_separation, best.stereo_separation);
    EXPECT_EQ(settings.repeats, 0);
    EXPECT_EQ(settings.subsong, 0);
    EXPECT_EQ(settings.channels, 2);
    EXPECT_EQ(settings.sample_rate, 44100);
    EXPECT_EQ(settings.playback, TARNEL_PLAYBACK_TRACKER);
    EXPECT_EQ(parsed.options.paths, std::vector<std::string>{"song.it"});
    EXPECT_EQ(Parse({"--playback", "player", "song.it"}).options.settings.playback, TARNEL_PLAYBACK_PLAYER);
}

TEST(PlayOptionsTest, OptionsAndPathsMixAndDoubleDashEndsTheOptions) {
    const ParsedPlayOptions parsed =
        Parse({"a.it", "--ramp", "16", "--sound", "default", "--loops=0", "b", "--subsong", "3", "--shuffle",
               "--start", "1:02.5", "--quiet", "--", "--c.it"});
    ASSERT_EQ(parsed.error, "");
    const PlayOptions& options = parsed.options;
    EXPECT_EQ(options.paths, (std::vector<std::string>{"a.it", "b", "--c.it"}));
    EXPECT_TRUE(options.shuffle);
    // "1:02.5" is 60 + 2.5 seconds. 62.5 has an exact binary form, so comparing for equality is
    // sound here.
    EXPECT_EQ(options.startSeconds, 62.5);
    EXPECT_TRUE(options.quiet);
    const tarnel_settings& settings = options.settings;
    EXPECT_EQ(settings.repeats, -1);  // --loops 0: until a key
    EXPECT_EQ(settings.interpolation, TARNEL_INTERPOLATION_NONE);  // the default sound, wherever it stands
    EXPECT_EQ(settings.ramping, 16);  // ... and what the options change of it
    EXPECT_EQ(settings.subsong, 3);
    EXPECT_EQ(settings.flags, unsigned(TARNEL_FULL_FORMAT));
}

TEST(PlaylistTest, FoldersBecomeTheirItFilesInNameOrderAndOtherPathsStay) {
    ScratchFolder folder;
    const std::filesystem::path songs = folder.Path() / "songs";
    std::filesystem::create_directories(songs / "inner.it");
    // One byte is content enough, as the list goes by names. The two spellings B.It and a.IT check
    // that the extension matches in either case, while c.xm, the bare name "it" and the folder
    // inner.it must all stay out.
    for (const char* name : {"b.it", "B.It", "a.IT", "c.xm", "it", "zz.it"}) WriteFileBytes(songs / name, {1});
    std::filesystem::create_directories(folder.Path() / "empty");
    const Playlist playlist = MakePlaylist({"first.it", songs.string(), (folder.Path() / "empty").string(), "last"});
    // Names sort by their bytes, so "B.It" comes before "a.IT": 'B' is 0x42 and 'a' is 0x61. The
    // folder's files take the folder's place between "first.it" and "last", and those two stay
    // although neither exists.
    EXPECT_EQ(playlist.files,
              (std::vector<std::string>{"first.it", (songs / "B.It").string(), (songs / "a.IT").string(),
                                        (songs / "b.it").string(), (songs / "zz.it").string(), "last"}));
    EXPECT_EQ(playlist.problems,
              (std::vector<std::string>{(folder.Path() / "empty").string() + ": no .it files in the folder"}));
}

TEST(PlaylistTest, AShuffleKeepsEveryFileOnce) {
    Playlist playlist;
    for (int i = 0; i < 20; ++i) playlist.files.push_back(std::to_string(i) + ".it");
    const std::vector<std::string> before = playlist.files;
    // A fixed seed gives the same order on each run with the same library, so the check that the
    // order changed can't fail by chance now and then.
    std::mt19937 random(7);
    ShufflePlaylist(playlist, random);
    EXPECT_NE(playlist.files, before);
    // Sorting both lists removes the order and leaves the contents: a file lost or doubled by the
    // shuffle would make them differ.
    std::vector<std::string> sorted = playlist.files;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> sortedBefore = before;
    std::sort(sortedBefore.begin(), sortedBefore.end());
    EXPECT_EQ(sorted, sortedBefore);
}

TEST(PlayKeysTest, EachKeyItsAction) {
    // Channels count from 0 while the keys count from 1, so '1' mutes channel 0 and '9' channel 8,
    // and '0' stands for the tenth, channel 9. 27 is the Escape character, and -1 is curses' ERR,
    // which getch returns when no key is waiting.
    const struct {
        int key;
        PlayAction action;
        int channel;
    } keys[] = {{' ', PlayAction::TogglePause, 0},      {KEY_LEFT, PlayAction::SeekBack, 0},
                {KEY_RIGHT, PlayAction::SeekOn, 0},     {KEY_UP, PlayAction::SeekFarOn, 0},
                {KEY_DOWN, PlayAction::SeekFarBack, 0}, {KEY_HOME, PlayAction::SeekToStart, 0},
                {'n', PlayAction::NextFile, 0},         {'p', PlayAction::PreviousFile, 0},
                {'[', PlayAction::PreviousSubsong, 0},  {']', PlayAction::NextSubsong, 0},
                {'1', PlayAction::ToggleMute, 0},       {'9', PlayAction::ToggleMute, 8},
                {'0', PlayAction::ToggleMute, 9},       {'+', PlayAction::VolumeUp, 0},
                {'-', PlayAction::VolumeDown, 0},       {'i', PlayAction::ToggleMessage, 0},
                {KEY_RESIZE, PlayAction::Redraw, 0},    {'q', PlayAction::Quit, 0},
                {27, PlayAction::Quit, 0},              {'x', PlayAction::None, 0},
                {-1, PlayAction::None, 0}};
    for (const auto& key : keys) {
        const KeyAction action = ActionForKey(key.key);
        EXPECT_EQ(action.action, key.action) << "key " << key.key;
        EXPECT_EQ(action.channel, key.channel) << "key " << key.key;
    }
}

// A song of two minutes, with its duration in frames: 120 * 44100. fileIndex counts from 0, so 2
// is shown as "file 3".
SongCard Card() {
    SongCard card;
    card.id = 1;
    card.fileIndex = 2;
    card.path = "music/tune.it";
    card.songName = "A tune";
    card.message = "first line\nsecond line\nthird line";
    card.rate = 44100;
    card.channels = 10;
    card.orders = 12;
    card.subsongCount = 3;
    card.duration = 120 * 44100;
    return card;
}

// The model keeps a pointer to the card, not a copy, so the card must outlive it. The tests
// therefore hold the card in a local variable rather than pass Card() directly to Model.
BlockModel Model(const SongCard& card) {
    BlockModel model;
    model.song = &card;
    model.fileCount = 5;
    model.position.frame = 30 * 44100;
    model.position.order = 4;
    model.position.pattern = 7;
    model.position.row = 33;
    model.position.speed = 6;
    model.position.tempo = 125;
    model.position.voices = 9;
    model.levels[0] = 1.0f;
    // At 80 columns a full meter is 15 marks wide, so a level of 0.5 comes to 7.5 and is drawn as
    // 8.
    model.levels[1] = 0.5f;
    // One bit per channel, counted from 0: bit 2 mutes the channel shown as 3.
    model.mutedChannels = 1u << 2;
    return model;
}

TEST(PlayBlockTest, ShowsTheFileTheTimeThePlaceAndAMeterForEachChannel) {
    const SongCard card = Card();
    const std::vector<std::string> lines = LayOutBlock(Model(card), 80, 24);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "tarnel-play  file 3 of 5  tune.it");
    EXPECT_EQ(lines[1], "A tune");
    EXPECT_EQ(lines[2].substr(0, 28), "playing  0:30.0 / 2:00.0  [=");
    EXPECT_EQ(lines[2].size(), 80u);
    EXPECT_EQ(lines[2].back(), ']');
    // A quarter of the way: a quarter of the bar.
    const size_t bar = lines[2].size() - 27 - 1;
    // The text up to and including '[' takes 27 columns and ']' one more, which leaves 80 - 28 =
    // 52 for the bar. At 30 of 120 seconds, 52 / 4 = 13 of them are '='.
    EXPECT_EQ(size_t(std::count(lines[2].begin(), lines[2].end(), '=')), bar / 4);
    EXPECT_EQ(lines[3], "order 4/12  pattern 7  row 33  speed 6  tempo 125  voices 9");
    // The model leaves the pass at its default, and the block counts from 1 for the reader, so the
    // first time through is "pass 1".
    EXPECT_EQ(lines[4], "subsong 1 of 3  pass 1  volume 100%");
    EXPECT_EQ(lines[5], "");
    // Ten channels, four to a line: the first full, the second half, the third muted and empty.
    EXPECT_EQ(lines[6], " 1  ###############  2  ########         3m                  4");
    // Four meters to a line put channels 5 and 9 at the start of the second and third lines, and
    // the third line holds just 9 and 10.
    EXPECT_EQ(lines[7].substr(0, 3), " 5 ");
    EXPECT_EQ(lines[8].substr(0, 3), " 9 ");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines.back().substr(0, 12), "space pause ");
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
}

// The song's texts are UTF-8: a character takes one column, and a byte that begins none shows as '?'.
TEST(PlayBlockTest, TextsAreCutByCharactersAndStrayBytesShowAsQuestionMarks) {
    SongCard card = Card();
    card.songName = "Caf\xC3\xA9 \xE2\x99\xAA and \xFF\xC3 tea";
    // 0xFF can't begin a UTF-8 character, and 0xC3 begins a two-byte one but is followed by a
    // space. Each of the two shows as its own '?', and the space after them is kept.
    EXPECT_EQ(LayOutBlock(Model(card), 80, 24)[1], "Caf\xC3\xA9 \xE2\x99\xAA and ?? tea");
    // "Café ♪" is six characters in nine bytes. A cut at six bytes would stop right after the
    // space and lose the note.
    EXPECT_EQ(LayOutBlock(Model(card), 6, 24)[1], "Caf\xC3\xA9 \xE2\x99\xAA");
}

TEST(PlayBlockTest, FitsEveryWidthAndHeight) {
    SongCard card = Card();
    card.channels = 64;
    for (const int columns : {20, 40, 60, 80, 132})
        for (const int rows : {5, 12, 24, 50}) {
            const std::vector<std::string> lines = LayOutBlock(Model(card), columns, rows);
            EXPECT_LE(lines.size(), size_t(rows)) << columns << "x" << rows;
            // size() counts bytes, which equal columns here because the card's texts are plain
            // ASCII.
            for (const std::string& line : lines) EXPECT_LE(line.size(), size_t(columns)) << columns << "x" << rows;
        }
    // Too few rows for 64 meters: as many as fit, and a line that says so.
    const std::vector<std::string> lines = LayOutBlock(Model(card), 80, 12);
    // Of the 64 channels 12 are drawn, three lines of four, and the note counts the remaining 52.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "(52 more channels: a taller terminal shows them)"), lines.end());
}

TEST(PlayBlockTest, TheMessageInPlaceOfTheMeters) {
    const SongCard card = Card();
    BlockModel model = Model(card);
    model.showMessage = true;
    const std::vector<std::string> lines = LayOutBlock(model, 80, 24);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.begin() + 9),
              (std::vector<std::string>{"first line", "second line", "third line"}));
    // Cut to the rows there are.
    const std::vector<std::string> short_ = LayOutBlock(model, 80, 10);
    // With ten rows the message gets two. The last of them goes to "..." to show that more
    // follows, so only one line of the text is left.
    EXPECT_EQ(std::vector<std::string>(short_.begin() + 6, short_.begin() + 8), (std::vector<std::string>{"first line", "..."}));
}

TEST(PlayBlockTest, ALoopingSongShowsItsPlaceInTheLoop) {
    SongCard card = Card();
    // The largest value stands for a song without an end, so the block can't show it as a total
    // and shows the loop's end instead.
    card.duration = UINT64_MAX;
    card.loops = true;
    card.loopStart = 10 * 44100;
    card.loopEnd = 60 * 44100;
    EXPECT_EQ(FrameInSong(card, 59 * 44100), 59u * 44100);
    // The loop's end is exclusive: frame 60 s is already the loop's start again, at 10 s. Later
    // frames wrap by the loop's length of 50 s: 125 - 10 = 115, which leaves 15 after two rounds,
    // so the place is 10 + 15 = 25 s.
    EXPECT_EQ(FrameInSong(card, 60 * 44100), 10u * 44100);
    EXPECT_EQ(FrameInSong(card, 125 * 44100), 25u * 44100);
    BlockModel model = Model(card);
    model.position.frame = 125 * 44100;
    // Passes count from 0 in the model, so 2 is shown as "pass 3".
    model.position.pass = 2;
    model.paused = true;
    const std::vector<std::string> lines = LayOutBlock(model, 80, 24);
    EXPECT_EQ(lines[2].substr(0, 30), "paused   0:25.0 / 1:00.0 loop ");
    EXPECT_EQ(lines[4], "subsong 1 of 3  pass 3  volume 100%");
}

TEST(PlayHandoffTest, TheRingKeepsOrderAndRefusesWhenFull) {
    MessageRing<int, 4> ring;
    EXPECT_TRUE(ring.Push(1));
    EXPECT_TRUE(ring.Push(2));
    EXPECT_TRUE(ring.Push(3));
    // A ring declared with 4 holds three values at a time. The refused push must leave nothing
    // behind: after one Pop makes room, 4 is pushed again and comes out once, behind 2 and 3.
    EXPECT_FALSE(ring.Push(4));
    int value = 0;
    ASSERT_TRUE(ring.Pop(&value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(ring.Push(4));
    for (const int expected : {2, 3, 4}) {
        ASSERT_TRUE(ring.Pop(&value));
        EXPECT_EQ(value, expected);
    }
    EXPECT_FALSE(ring.Pop(&value));
}

// One thread publishes a rising count with its square; the other never sees a torn pair, nor the count
// going back.
TEST(PlayHandoffTest, TheLatestValueIsWholeAndNeverOlderThanOneSeenBefore) {
    // The square ties the two fields together: a pair with one field from an older value fails the
    // check. The zeros it starts with pass too, since the reader may look before the first
    // Publish.
    struct Pair {
        uint64_t count = 0;
        uint64_t square = 0;
    };
    LatestValue<Pair> latest;
    constexpr uint64_t kCount = 200000;
    std::thread writer([&] {
        for (uint64_t i = 1; i <= kCount; ++i) latest.Publish({i, i * i});
    });
    uint64_t seen = 0;
    bool whole = true;
    bool onward = true;
    // The reader may miss values in between, but must in the end see the last one, or this loop
    // would not finish. A failed check ends the loop early.
    while (seen < kCount && whole && onward) {
        const Pair pair = latest.Read();
        whole = pair.square == pair.count * pair.count;
        onward = pair.count >= seen;
        seen = pair.count;
    }
    // The results are kept in flags and checked only after the join. An ASSERT inside the loop
    // would return while the thread is still joinable, and std::thread's destructor would then end
    // the whole program.
    writer.join();
    EXPECT_TRUE(whole) << "a pair read half old, half new";
    EXPECT_TRUE(onward) << "a value older than one read before";
}

}  // namespace

#endif
