// Keys from the console. A thread of its own waits in the console's key read (_getch, no echo), and
// the key test asks whether it has come back with a key. A read that waits is what a console has to
// see to take keys: some consoles (Wine's, over a terminal) only read their terminal while a read is
// pending, so a test alone (_kbhit) would never see a key there. On a Windows console the two ways
// agree.

#include <conio.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/console.h"

namespace {

class ConsoleKeyReader {
public:
    bool KeyWaiting() {
        std::lock_guard<std::mutex> hold(mutex);
        StartRead();
        return haveKey;
    }

    int ReadKey() {
        std::unique_lock<std::mutex> hold(mutex);
        StartRead();
        keyRead.wait(hold, [this] { return haveKey; });
        haveKey = false;
        return key;
    }

private:
    // One read at a time, and none while a key read before is still unclaimed. Called holding mutex.
    void StartRead() {
        if (reading || haveKey) return;
        reading = true;
        std::thread([this] {
            const int readKey = _getch();
            std::lock_guard<std::mutex> hold(mutex);
            key = readKey;
            haveKey = true;
            reading = false;
            keyRead.notify_all();
        }).detach();
    }

    std::mutex mutex;
    std::condition_variable keyRead;
    bool reading = false;
    bool haveKey = false;
    int key = 0;
};

// Never destroyed: a read still waiting when the program ends would otherwise find it gone (the
// process ends that thread with it).
ConsoleKeyReader& Reader() {
    static ConsoleKeyReader* const reader = new ConsoleKeyReader;
    return *reader;
}

}  // namespace

int KeyWaiting() { return Reader().KeyWaiting() ? 1 : 0; }

int ReadKey() { return Reader().ReadKey(); }
