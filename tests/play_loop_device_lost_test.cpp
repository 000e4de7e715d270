// The sound server goes away while a song plays: the player ends playback with one line and a
// failure status, the terminal as it was, and prints what it cost meanwhile. Needs a sound server of
// its own to kill; scripts/pulse-pace-test runs it against a private PulseAudio daemon.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/exit_status.h"
#include "support/file_bytes.h"
#include "support/player_process.h"
#include "support/played_song.h"
#include "support/render_process.h"

namespace {

using namespace std::chrono_literals;

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST(PlayLoopDeviceLostTest, AKilledSoundServerEndsPlaybackWithOneLine) {
    const char* daemon = std::getenv("PULSE_SESSION_DAEMON_PID");
    if (std::getenv("PULSE_SERVER") == nullptr || daemon == nullptr) {
        GTEST_SKIP() << "no sound server of its own to kill: run scripts/pulse-pace-test, which starts one";
    }
    ScratchFolder folder;
    const std::string song = (folder.Path() / "song.it").string();
    WriteFileBytes(song, PlayedSongBytes());
    const double cpuBefore = ChildrenCpuSeconds();
    PlayerProcess player({song}, {}, PlayerProcess::Console::Terminal);
    ASSERT_TRUE(player.WaitForOutput("hit any key to stop", 10s));
    ASSERT_TRUE(player.WaitForTerminal([](const termios& settings) { return (settings.c_lflag & ECHO) == 0; }, 10s));
    std::this_thread::sleep_for(500ms);

    const auto killed = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(static_cast<pid_t>(std::atol(daemon)), SIGKILL), 0);
    const PlayerRun run = player.Finish(60s);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - killed;

    EXPECT_EQ(run.endSignal, 0) << "ended by itself";
    EXPECT_EQ(run.exitCode, kPlayerExitFailed);
    const std::string lastLine = "hit any key to stop\r\nQuovel Error: Audio device lost\r\n";
    EXPECT_EQ(run.out.substr(run.out.size() - std::min(run.out.size(), lastLine.size())), lastLine) << run.out;
    EXPECT_EQ(player.TerminalSettings().c_lflag & (ECHO | ICANON), tcflag_t(ECHO | ICANON));
    std::printf("the player ended %.2f s after the sound server was killed, using %.3f s of CPU in all\n",
                took.count(), ChildrenCpuSeconds() - cpuBefore);
}

}  // namespace

#endif
