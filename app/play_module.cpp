#include "app/play_module.h"

#include "drivers/waveout.h"
#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "platform/console.h"
#include "platform/waveout_api.h"
#include "player/it_module.h"
#include "player/playback_session.h"

std::atomic<Module*> currentModule{nullptr};

namespace {

constexpr DWORD kKeyPollMilliseconds = 20;

}  // namespace

void TickCurrentModule() noexcept { currentModule.load()->HandleTick(); }

bool PlayModule(FILE* file, const LoadOptions& options, const Sound& sound, Playback playback) {
    try {
        WaveOutDriver driver;
        QINPUT_FP input(file);
        driver.TickCallback = TickCurrentModule;
        PlaybackSession session(driver);
        // Set before the first tick can come, and kept until the module is gone.
        currentModule.store(&session.Open(input, options, sound, playback));
        session.Play();
        std::puts("\nNow playing.. hit any key to stop");
        // Shown now, also when the output goes to a pipe, not when the program ends.
        std::fflush(stdout);
        while (!driver.DeviceLost() && !KeyWaiting()) {
            driver.Update();
            Sleep(kKeyPollMilliseconds);
        }
        const bool deviceLost = driver.DeviceLost();
        if (!deviceLost) ReadKey();
        session.Close();
        currentModule.store(nullptr);
        // Reported once everything is taken down in the usual order, through the one handler.
        if (deviceLost) throw QuovelException{"Audio device lost"};
        return true;
    } catch (QuovelException error) {
        std::printf("Quovel Error: %s\n", error.message);
        return false;
    }
}
