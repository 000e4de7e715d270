// tarnel-play in a real terminal (tmux), playing in real time into the null sink of a sound server:
// what its block shows as the song plays, what the keys do to it, the terminal as it was after every
// way out, and the frames the device receives through a run of seeks. scripts/pulse-pace-test runs it
// under scripts/pulse-session; without a sound server, or without tmux, it skips.
//
// Nothing here waits on a clock: each step waits for what the screen shows, under a generous bound.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <tarnel/tarnel.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "loaders/sample.h"
#include "support/case_name.h"
#include "support/file_bytes.h"
#include "support/it_writer.h"
#include "support/played_song.h"
#include "support/real_modules.h"
#include "support/render_process.h"
#include "support/tmux_session.h"
#include "tools/render/song_handle.h"

namespace {

using namespace std::chrono_literals;
using Screen = std::vector<std::string>;

constexpr auto kBound = 30s;  // for anything the screen should show soon
constexpr int kRate = 44100;
constexpr int kHeldChannel = 1;  // the long song's held note at full volume, on its first channel
constexpr int kFullMeter = 15;

std::string PlayProgram() { return std::string(TARNEL_BINARY_DIR) + "/tools/tarnel-play"; }

// About a minute of music that does not repeat itself: a note held at full volume on the first
// channel through the whole song, a melody on the second whose note changes every row and differs
// from pattern to pattern, and slower parts on the third and fourth.
std::vector<uint8_t> LongSongBytes() {
    ItSample noise;
    uint32_t seed = 12345;
    for (int i = 0; i < 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.data.push_back(uint8_t(seed >> 24));
    }
    noise.flags |= SAMPLE_HEADER_LOOP;
    noise.loopEnd = 1024;
    ItSong song;
    song.name = "long song";
    const std::string message = "line one\rline two";
    song.message.assign(message.begin(), message.end());
    song.samples = {noise};
    song.orders.clear();
    for (int p = 0; p < 8; ++p) {
        ItPattern pattern;
        if (p == 0) pattern.cells.push_back({0, 0, kNoteC5, 1, 64, -1, -1});
        for (int row = 0; row < 64; ++row) {
            pattern.cells.push_back({row, 1, 36 + (row * 7 + p * 11) % 48, 1, 48, -1, -1});
            if (row % 4 == 0) pattern.cells.push_back({row, 2, 48 + (row / 4 + p * 3) % 24, 1, 40, -1, -1});
            if (row % 8 == 0) pattern.cells.push_back({row, 3, 30 + (row / 8 + p * 5) % 12, 1, 56, -1, -1});
        }
        song.patterns.push_back(pattern);
        song.orders.push_back(uint8_t(p));
    }
    song.orders.push_back(255);
    return BuildItFile(song);
}

// The time the block shows, in seconds.
std::optional<double> ShownTime(const Screen& screen) {
    static const std::regex time(R"(^(playing|paused) +(\d+):(\d\d)\.(\d) / )");
    std::smatch match;
    for (const std::string& line : screen)
        if (std::regex_search(line, match, time))
            return std::stoi(match[2]) * 60 + std::stoi(match[3]) + std::stoi(match[4]) / 10.0;
    return std::nullopt;
}

// The last line that is not blank.
std::string LastLine(const Screen& screen) {
    for (auto line = screen.rbegin(); line != screen.rend(); ++line)
        if (!line->empty()) return *line;
    return {};
}

bool Shows(const Screen& screen, const std::string& text) {
    for (const std::string& line : screen)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

bool ShowsLine(const Screen& screen, const std::string& line) {
    for (const std::string& shown : screen)
        if (shown == line) return true;
    return false;
}

// A channel's meter: whether it is marked muted, and the length of its bar.
struct MeterShown {
    bool muted = false;
    int bar = 0;
};

// The meters stand below the block's first blank line, up to the next one.
std::vector<std::vector<MeterShown>> MeterLines(const Screen& screen) {
    static const std::regex meter(R"((\d+)([m ]) (#*))");
    std::vector<std::vector<MeterShown>> lines;
    size_t at = 0;
    while (at < screen.size() && !screen[at].empty()) ++at;
    for (++at; at < screen.size() && !screen[at].empty(); ++at) {
        std::vector<MeterShown> line;
        for (std::sregex_iterator it(screen[at].begin(), screen[at].end(), meter), end; it != end; ++it)
            line.push_back({(*it)[2] == "m", int((*it)[3].length())});
        lines.push_back(line);
    }
    return lines;
}

std::optional<MeterShown> Meter(const Screen& screen, int channel) {
    int number = 0;
    for (const std::vector<MeterShown>& line : MeterLines(screen))
        for (const MeterShown& shown : line)
            if (++number == channel) return shown;
    return std::nullopt;
}

class PlayTerminalTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "no sound server: run scripts/pulse-pace-test, which starts one with a null sink";
        if (!TmuxInstalled()) GTEST_SKIP() << "tmux is not installed (scripts/install-deps test installs it)";
        ASSERT_TRUE(WriteFileBytes(folder.Path() / "long.it", LongSongBytes()));
        ASSERT_TRUE(WriteFileBytes(folder.Path() / "second.it", PlayedSongBytes()));
        ASSERT_TRUE(WriteFileBytes(folder.Path() / "subsongs.it", SubsongsSongBytes()));
        terminal.emplace(80, 24, folder.Path().string());
        ASSERT_TRUE(terminal->Started()) << "tmux did not start";
        ASSERT_TRUE(WaitFor([](const Screen& s) { return ShowsLine(s, "$"); })) << "no prompt";
    }

    bool WaitFor(const std::function<bool(const Screen&)>& condition) { return terminal->WaitFor(condition, kBound); }

    // Types the command line and waits for the block's time line.
    void Start(const std::string& arguments, const std::string& environment = "") {
        terminal->Type(environment + (environment.empty() ? "" : " ") + PlayProgram() + " " + arguments);
        terminal->Press("Enter");
        ASSERT_TRUE(WaitFor([](const Screen& s) { return ShownTime(s).has_value(); })) << terminal->ScreenText();
    }

    double Now() {
        const std::optional<double> time = ShownTime(terminal->Screen());
        EXPECT_TRUE(time.has_value()) << terminal->ScreenText();
        return time.value_or(0);
    }

    // Waits for the time shown to pass `seconds`.
    void WaitPast(double seconds) {
        ASSERT_TRUE(WaitFor([&](const Screen& s) { return ShownTime(s).value_or(0) > seconds; }))
            << "the time does not pass " << seconds << " s:\n" << terminal->ScreenText();
    }

    void WaitForTime(double seconds) {
        ASSERT_TRUE(WaitFor([&](const Screen& s) {
            const std::optional<double> shown = ShownTime(s);
            return shown && std::abs(*shown - seconds) < 0.05;
        })) << "the time is not " << seconds << " s:\n" << terminal->ScreenText();
    }

    // Once the program has ended and the prompt is back: its exit status.
    int ExitStatus() {
        EXPECT_TRUE(WaitFor([](const Screen& s) { return LastLine(s) == "$"; })) << terminal->ScreenText();
        terminal->Type("echo \"exit=$?\"");
        terminal->Press("Enter");
        int status = -1;
        EXPECT_TRUE(WaitFor([&](const Screen& s) {
            static const std::regex exitLine(R"(^exit=(\d+)$)");
            std::smatch match;
            for (const std::string& line : s)
                if (std::regex_match(line, match, exitLine)) status = std::stoi(match[1]);
            return status >= 0;
        })) << terminal->ScreenText();
        return status;
    }

    // The terminal's settings as the shell sees them now, in stty's own form.
    std::string TerminalSettings(const std::string& name) {
        const std::filesystem::path file = folder.Path() / name;
        terminal->Type("stty -g > " + name + " && echo saved-" + name);
        terminal->Press("Enter");
        EXPECT_TRUE(WaitFor([&](const Screen& s) { return ShowsLine(s, "saved-" + name); })) << terminal->ScreenText();
        return ReadWholeFile(file);
    }

    ScratchFolder folder;
    std::optional<TmuxSession> terminal;
};

TEST_F(PlayTerminalTest, TheBlockShowsTheSongAndItsTimeMoving) {
    Start("long.it second.it");
    const Screen screen = terminal->Screen();
    EXPECT_TRUE(Shows(screen, "file 1 of 2  long.it")) << terminal->ScreenText();
    EXPECT_TRUE(ShowsLine(screen, "long song")) << terminal->ScreenText();
    EXPECT_TRUE(Shows(screen, " / 1:01.4  [")) << terminal->ScreenText();
    EXPECT_TRUE(Shows(screen, "subsong 1 of 1")) << terminal->ScreenText();
    // A meter for each of the four channels the song uses, and no more.
    const std::vector<std::vector<MeterShown>> meters = MeterLines(screen);
    ASSERT_EQ(meters.size(), 1u) << terminal->ScreenText();
    EXPECT_EQ(meters[0].size(), 4u) << terminal->ScreenText();
    for (const std::string& line : screen) EXPECT_LE(line.size(), 80u) << line;

    const double first = Now();
    WaitPast(first + 1.0);
    terminal->Press("q");
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(PlayTerminalTest, PauseHoldsTheTimeAndSeeksMoveItByTheirSteps) {
    Start("long.it");
    WaitPast(1.0);
    terminal->Press("Space");
    ASSERT_TRUE(WaitFor([](const Screen& s) { return Shows(s, "paused  "); })) << terminal->ScreenText();
    // Paused, the block holds at once where the song goes on from; every seek moves it exactly by its
    // step, and after steps that add up to nothing it is where it was held: the pause held throughout.
    const double held = Now();
    const struct {
        const char* key;
        double moved;
    } seeks[] = {{"Right", 5}, {"Right", 5}, {"Left", -5}, {"Up", 30}, {"Down", -30}, {"Left", -5}};
    double expected = held;
    for (const auto& seek : seeks) {
        terminal->Press(seek.key);
        expected += seek.moved;
        WaitForTime(expected);
    }
    EXPECT_EQ(Now(), held);
    terminal->Press("Home");
    WaitForTime(0);
    terminal->Press("Space");
    WaitPast(0.5);
    terminal->Press("q");
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(PlayTerminalTest, NextAndPreviousFile) {
    Start("--loops 0 long.it second.it");  // each file loops until a key, however slow the machine
    terminal->Press("n");
    ASSERT_TRUE(WaitFor([](const Screen& s) { return Shows(s, "file 2 of 2  second.it") && ShowsLine(s, "played song"); }))
        << terminal->ScreenText();
    terminal->Press("p");
    ASSERT_TRUE(WaitFor([](const Screen& s) { return Shows(s, "file 1 of 2  long.it"); })) << terminal->ScreenText();
    terminal->Press("q");
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(PlayTerminalTest, NextAndPreviousSubsong) {
    // A real module's second subsong when the shared modules are there, else a fixture's.
    const std::vector<std::string> real = RealModulePaths();
    std::string module = "subsongs.it";
    std::string count = "3";
    std::string secondLength = " / 0:03.8";  // its patterns 1 and 2, the order list's skip between them
    for (const std::string& path : real) {
        if (std::filesystem::path(path).filename() == "song_revenge_of_cats.it") {
            module = path;
            count = "6";
            secondLength = " / 1:03.9";
        }
    }
    Start("--loops 0 " + module);
    ASSERT_TRUE(WaitFor([&](const Screen& s) { return Shows(s, "subsong 1 of " + count); })) << terminal->ScreenText();
    terminal->Press("]");
    ASSERT_TRUE(WaitFor([&](const Screen& s) { return Shows(s, "subsong 2 of " + count) && Shows(s, secondLength); }))
        << terminal->ScreenText();
    terminal->Press("[");
    ASSERT_TRUE(WaitFor([&](const Screen& s) { return Shows(s, "subsong 1 of " + count); })) << terminal->ScreenText();
    terminal->Press("[");  // there is none before the first: it plays on
    terminal->Press("q");
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(PlayTerminalTest, AMutedChannelsMeterDropsToZeroWhileTheTimeGoesOn) {
    Start("long.it");
    ASSERT_TRUE(WaitFor([](const Screen& s) {
        const std::optional<MeterShown> held = Meter(s, kHeldChannel);
        return held && !held->muted && held->bar == kFullMeter;
    })) << terminal->ScreenText();
    terminal->Press("1");
    ASSERT_TRUE(WaitFor([](const Screen& s) {
        const std::optional<MeterShown> held = Meter(s, kHeldChannel);
        return held && held->muted && held->bar == 0;
    })) << terminal->ScreenText();
    const double muted = Now();
    WaitPast(muted + 1.0);
    const std::optional<MeterShown> later = Meter(terminal->Screen(), kHeldChannel);
    ASSERT_TRUE(later.has_value());
    EXPECT_TRUE(later->muted);
    EXPECT_EQ(later->bar, 0);
    // The note went on unheard: unmuted, it is there again.
    terminal->Press("1");
    ASSERT_TRUE(WaitFor([](const Screen& s) {
        const std::optional<MeterShown> held = Meter(s, kHeldChannel);
        return held && !held->muted && held->bar == kFullMeter;
    })) << terminal->ScreenText();
    terminal->Press("q");
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(PlayTerminalTest, TheMessageOnIAndTheMetersAgain) {
    Start("long.it");
    terminal->Press("i");
    ASSERT_TRUE(WaitFor([](const Screen& s) { return ShowsLine(s, "line one") && ShowsLine(s, "line two"); }))
        << terminal->ScreenText();
    terminal->Press("i");
    ASSERT_TRUE(WaitFor([](const Screen& s) { return Meter(s, 4).has_value() && !ShowsLine(s, "line two"); }))
        << terminal->ScreenText();
    terminal->Press("q");
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(PlayTerminalTest, AResizeRedrawsTheBlockToTheNewWidth) {
    Start("long.it");
    const auto timeLineOf = [](int columns) {
        return [columns](const Screen& s) {
            for (const std::string& line : s)
                if (ShownTime({line}) && int(line.size()) == columns && line.back() == ']') return true;
            return false;
        };
    };
    ASSERT_TRUE(WaitFor(timeLineOf(80))) << terminal->ScreenText();
    terminal->Resize(60, 20);
    ASSERT_TRUE(WaitFor([&](const Screen& s) {
        const std::vector<std::vector<MeterShown>> meters = MeterLines(s);
        return timeLineOf(60)(s) && meters.size() == 2 && meters[0].size() == 3;
    })) << terminal->ScreenText();
    terminal->Resize(100, 30);
    ASSERT_TRUE(WaitFor([&](const Screen& s) {
        const std::vector<std::vector<MeterShown>> meters = MeterLines(s);
        return timeLineOf(100)(s) && meters.size() == 1 && meters[0].size() == 4;
    })) << terminal->ScreenText();
    terminal->Press("q");
    EXPECT_EQ(ExitStatus(), 0);
}

struct WayOut {
    const char* name;
    const char* key;
    int status;  // Ctrl-C ends it by its signal, which the shell shows as 128 + 2
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

class PlayTerminalWayOutTest : public PlayTerminalTest, public testing::WithParamInterface<WayOut> {};

TEST_P(PlayTerminalWayOutTest, LeavesTheTerminalAsItWas) {
    const std::string before = TerminalSettings("before");
    ASSERT_FALSE(before.empty());
    Start("long.it");
    terminal->Press(GetParam().key);
    EXPECT_EQ(ExitStatus(), GetParam().status);
    EXPECT_EQ(TerminalSettings("after"), before);
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayTerminalWayOutTest,
                         testing::Values(WayOut{"q", "q", 0}, WayOut{"Esc", "Escape", 0}, WayOut{"CtrlC", "C-c", 130}),
                         CaseName());

TEST_F(PlayTerminalTest, CtrlZGivesTheTerminalBackAndFgRedrawsTheBlock) {
    const std::string before = TerminalSettings("before");
    Start("long.it");
    terminal->Press("C-z");
    ASSERT_TRUE(WaitFor([](const Screen& s) { return Shows(s, "Stopped") && LastLine(s) == "$"; }))
        << terminal->ScreenText();
    EXPECT_EQ(TerminalSettings("stopped"), before) << "the terminal is not as it was while the player is stopped";
    terminal->Type("fg");
    terminal->Press("Enter");
    ASSERT_TRUE(WaitFor([](const Screen& s) { return ShownTime(s).has_value() && Shows(s, "file 1 of 1  long.it"); }))
        << terminal->ScreenText();
    WaitPast(Now() + 0.5);
    terminal->Press("q");
    EXPECT_EQ(ExitStatus(), 0);
    EXPECT_EQ(TerminalSettings("after"), before);
}

// The frames the device received through a run of seeks, against the library's own: the same song
// rendered with the same seeks at the same frames. Each seek is found where the recorded frames stop
// being those of the song at the offset so far; from there they must be those at the offset moved by
// the seek's step, exactly.
TEST_F(PlayTerminalTest, TheFramesTheDeviceReceivesAreTheLibrarysForTheSameSeeks) {
    const std::filesystem::path recorded = folder.Path() / "received.raw";
    Start("long.it", "TARNEL_AUDIO_DEVICE='tee:SLAVE=pulse,FILE=\"" + recorded.string() + "\",FORMAT=raw'");
    const struct {
        const char* key;
        int64_t seconds;
    } seeks[] = {{"Right", 5}, {"Right", 5}, {"Left", -5}, {"Up", 30}, {"Down", -30}};
    for (const auto& seek : seeks) {
        const double shown = Now();
        WaitPast(shown + 0.5);
        terminal->Press(seek.key);
        if (seek.seconds > 0)
            WaitPast(shown + double(seek.seconds));
        else
            ASSERT_TRUE(WaitFor([&](const Screen& s) { return ShownTime(s).value_or(1e9) < shown; }));
    }
    WaitPast(Now() + 0.5);
    terminal->Press("q");
    ASSERT_EQ(ExitStatus(), 0);

    const std::string bytes = ReadWholeFile(recorded);
    std::vector<uint32_t> received(bytes.size() / 4);
    std::memcpy(received.data(), bytes.data(), received.size() * 4);

    tarnel_settings settings;
    tarnel_settings_init(&settings);
    // tarnel-play's defaults: the tracker's rules, the full format and the best sound.
    settings.flags |= TARNEL_FULL_FORMAT;
    settings.playback = TARNEL_PLAYBACK_TRACKER;
    ASSERT_EQ(tarnel_settings_sound(&settings, TARNEL_SOUND_BEST), TARNEL_OK);
    const std::string song = (folder.Path() / "long.it").string();
    const auto render = [&](tarnel_song* from, size_t frames) {
        std::vector<uint32_t> rendered(frames);
        rendered.resize(tarnel_render(from, reinterpret_cast<int16_t*>(rendered.data()), frames));
        return rendered;
    };
    tarnel_song* opened = nullptr;
    ASSERT_EQ(tarnel_open_file(song.c_str(), &settings, &opened), TARNEL_OK);
    const std::vector<uint32_t> straight = render(SongHandle(opened).get(), 70 * kRate);

    // Where each seek came: the recorded frame, and the song's frame before and after it.
    struct Seek {
        size_t at;
        int64_t offset;
    };
    std::vector<Seek> found;
    int64_t offset = 0;
    size_t at = 0;
    const auto matches = [&](size_t index, int64_t withOffset) {
        const int64_t frame = int64_t(index) + withOffset;
        return frame >= 0 && size_t(frame) < straight.size() && received[index] == straight[size_t(frame)];
    };
    for (const auto& seek : seeks) {
        while (at < received.size() && matches(at, offset)) ++at;
        ASSERT_LT(at, received.size()) << "the frames received show no seek of " << seek.seconds << " s";
        const int64_t moved = offset + seek.seconds * kRate;
        size_t from = at;
        while (from > (found.empty() ? 0 : found.back().at) && matches(from - 1, moved)) --from;
        ASSERT_TRUE(matches(at, moved)) << "at received frame " << at << ", not the song moved by " << seek.seconds
                                        << " s";
        found.push_back({from, moved});
        offset = moved;
        at = from;
    }

    // The library's frames for those seeks.
    opened = nullptr;
    ASSERT_EQ(tarnel_open_file(song.c_str(), &settings, &opened), TARNEL_OK);
    const SongHandle sought(opened);
    std::vector<uint32_t> expected;
    size_t done = 0;
    for (const Seek& seek : found) {
        const std::vector<uint32_t> piece = render(sought.get(), seek.at - done);
        expected.insert(expected.end(), piece.begin(), piece.end());
        ASSERT_EQ(tarnel_seek_frame(sought.get(), uint64_t(int64_t(seek.at) + seek.offset)), TARNEL_OK);
        done = seek.at;
    }
    const std::vector<uint32_t> rest = render(sought.get(), received.size() - done);
    expected.insert(expected.end(), rest.begin(), rest.end());
    ASSERT_EQ(expected.size(), received.size());
    EXPECT_TRUE(expected == received) << "the frames received differ from the library's for the same seeks";
}

}  // namespace

#endif
