#include "app/play_module.h"

#include "drivers/waveout.h"
#include "io/qinput.h"
#include "io/quovel_exception.h"
#include "loaders/loader_entry.h"
#include "platform/console.h"
#include "platform/waveout_api.h"
#include "player/module.h"

std::atomic<Module*> currentModule{nullptr};

namespace {

constexpr DWORD kKeyPollMilliseconds = 20;

}  // namespace

// Runs on the driver's refill thread, inside a refill that holds the refill lock: the tick must not
// allocate, block or throw.
void TickCurrentModule() { currentModule.load()->HandleTick(); }

bool PlayModule(FILE* file) {
    try {
        WaveOutDriver driver;
        QINPUT_FP input(file);
        driver.TickCallback = TickCurrentModule;
        driver.Init();
        currentModule.store(itLoaderEntry.Load(driver, input));
        driver.PlayStart();
        // Ticks already run from here on. Start and Stop hold the refill lock, so that no tick works on
        // the module, or on the driver voices they take and give back, at the same time; the module's
        // started flag then keeps ticks before Start from acting.
        {
            std::unique_lock<std::mutex> noTick = driver.HoldRefills();
            currentModule.load()->Start();
        }
        std::puts("\nNow playing.. hit any key to stop");
        // Shown now, also when the output goes to a pipe, not when the program ends.
        std::fflush(stdout);
        while (!driver.DeviceLost() && !KeyWaiting()) {
            driver.Update();
            Sleep(kKeyPollMilliseconds);
        }
        const bool deviceLost = driver.DeviceLost();
        if (!deviceLost) ReadKey();
        {
            std::unique_lock<std::mutex> noTick = driver.HoldRefills();
            currentModule.load()->Stop();
        }
        driver.PlayStop();
        delete currentModule.exchange(nullptr);
        driver.Exit();
        // Reported once everything is taken down in the usual order, through the one handler.
        if (deviceLost) throw QuovelException{"Audio device lost"};
        return true;
    } catch (QuovelException error) {
        std::printf("Quovel Error: %s\n", error.message);
        return false;
    }
}
