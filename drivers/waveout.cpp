#include "drivers/waveout.h"

#include "drivers/output_format.h"
#include "io/quovel_exception.h"

namespace {

constexpr UINT kDeviceId = 0;
constexpr DWORD kFullVolume = 0xFFFFFFFF;
constexpr DWORD kSilentVolume = 0;
constexpr int kResetsOnStop = 3;
constexpr DWORD kCloseRetryMilliseconds = 20;
// The six standard 16-bit formats: 11,025, 22,050 and 44,100 Hz, each mono and stereo.
constexpr DWORD kAny16BitFormat = 0xCCC;

// Device 0 addressed by its id where a handle is asked for, as the volume calls allow.
HWAVEOUT DeviceZero() { return reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(kDeviceId)); }

}  // namespace

WaveOutDriver::~WaveOutDriver() {
    StopRefillThread();
    FreeBlock();
}

void WaveOutDriver::Init() {
    outputFormat = kOutputFormat;
    mixRate = kOutputMixRate;
    voiceCount = kOutputVoiceCount;

    memoryHandle = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, kWaveBlockBytes);
    if (memoryHandle == nullptr) throw QuovelException{"Globalalloc failed"};
    bufferMemory = static_cast<uint8_t*>(GlobalLock(memoryHandle));

    waveOutGetDevCapsA(kDeviceId, &caps, sizeof caps);
    if ((outputFormat & OUTPUT_STEREO) && caps.wChannels < 2) outputFormat &= ~OUTPUT_STEREO;
    if ((outputFormat & OUTPUT_16BIT) && !(caps.dwFormats & kAny16BitFormat)) outputFormat &= ~OUTPUT_16BIT;

    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = (outputFormat & OUTPUT_STEREO) ? 2 : 1;
    format.nSamplesPerSec = static_cast<DWORD>(mixRate);
    format.wBitsPerSample = (outputFormat & OUTPUT_16BIT) ? 16 : 8;
    format.nBlockAlign = static_cast<WORD>(format.nChannels * (format.wBitsPerSample / 8));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.cbSize = 0;

    const MMRESULT opened = waveOutOpen(&device, kDeviceId, &format, reinterpret_cast<DWORD_PTR>(&WaveCallback),
                                        reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION | WAVE_ALLOWSYNC);
    if (opened == WAVERR_BADFORMAT) {
        throw QuovelException{"This output format is not supported (Try another sampling rate?)"};
    }
    if (opened == MMSYSERR_ALLOCATED) throw QuovelException{"Audio device already in use"};
    if (opened != MMSYSERR_NOERROR) throw QuovelException{"Can't open audio device"};

    MixerDriver::Init();
}

void WaveOutDriver::Exit() {
    while (waveOutClose(device) == WAVERR_STILLPLAYING) Sleep(kCloseRetryMilliseconds);
    device = nullptr;
    FreeBlock();
    MixerDriver::Exit();
}

void WaveOutDriver::PlayStart() {
    MixerDriver::PlayStart();
    // The refill thread mixes from here on: whatever kernel a voice's step reaches must be there.
    PrepareWholeSound();
    volumeKnown = waveOutGetVolume(DeviceZero(), &volumeBeforePlay) == MMSYSERR_NOERROR;
    waveOutSetVolume(DeviceZero(), kFullVolume);
    for (int i = 0; i < kWaveBufferCount; ++i) {
        uint8_t* buffer = bufferMemory + i * kWaveBufferBytes;
        FillSilence(buffer, kWaveBufferBytes);
        WAVEHDR& header = headers[i];
        header.lpData = reinterpret_cast<LPSTR>(buffer);
        header.dwBufferLength = kWaveBufferBytes;
        header.dwFlags = 0;
        header.dwLoops = 0;
        header.dwUser = static_cast<DWORD_PTR>(i);
        waveOutPrepareHeader(device, &header, sizeof header);
    }
    {
        std::lock_guard<std::mutex> hold(returnedLock);
        returnedFirst = 0;
        returnedCount = 0;
        refillThreadEnding = false;
        deviceLost.store(false);
        // Set before the first write: a device that hands a buffer back at once must find it set, or
        // that buffer would never be queued again.
        playing.store(1);
    }
    refillThread = std::thread(&WaveOutDriver::RefillLoop, this);
    // The eight first writes go out in order before any refill writes a buffer again.
    std::lock_guard<std::mutex> firstWrites(refillLock);
    for (WAVEHDR& header : headers) Queue(header);
}

void WaveOutDriver::PlayStop() {
    // A buffer handed back from now on stays with the device; a refill already running ends first.
    StopRefillThread();
    waveOutSetVolume(device, kSilentVolume);
    for (int i = 0; i < kResetsOnStop; ++i) waveOutReset(device);
    if (volumeKnown) waveOutSetVolume(device, volumeBeforePlay);
    for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
    MixerDriver::PlayStop();
}

std::unique_lock<std::mutex> WaveOutDriver::HoldTicks() { return std::unique_lock<std::mutex>(refillLock); }

// Runs on the device's thread, which may call no waveform function from here: it only hands the
// header over, under a lock held for a push.
void CALLBACK WaveOutDriver::WaveCallback(HWAVEOUT /*waveDevice*/, UINT message, DWORD_PTR instance,
                                          DWORD_PTR param1, DWORD_PTR /*param2*/) {
    if (message != WOM_DONE) return;
    reinterpret_cast<WaveOutDriver*>(instance)->HandOver(*reinterpret_cast<WAVEHDR*>(param1));
}

void WaveOutDriver::HandOver(WAVEHDR& header) {
    {
        std::lock_guard<std::mutex> hold(returnedLock);
        // Only the eight headers that are out come back; a ninth would be one returned twice.
        if (!playing.load() || returnedCount == kWaveBufferCount) return;
        returned[size_t((returnedFirst + returnedCount) % kWaveBufferCount)] = &header;
        ++returnedCount;
    }
    returnedChanged.notify_one();
}

void WaveOutDriver::RefillLoop() {
    for (;;) {
        WAVEHDR* header = nullptr;
        {
            std::unique_lock<std::mutex> hold(returnedLock);
            returnedChanged.wait(hold, [this] { return refillThreadEnding || returnedCount > 0; });
            if (refillThreadEnding) return;
            header = returned[size_t(returnedFirst)];
            returnedFirst = (returnedFirst + 1) % kWaveBufferCount;
            --returnedCount;
        }
        Refill(*header);
    }
}

// Mixes straight into the returned buffer, allocating nothing, and queues it again.
void WaveOutDriver::Refill(WAVEHDR& header) {
    std::lock_guard<std::mutex> hold(refillLock);
    if (!playing.load()) return;
    MixBytes(header.lpData, kWaveBufferBytes);
    Queue(header);
}

// The one answer looked at: a buffer the device refuses never comes back, so the driver must know.
void WaveOutDriver::Queue(WAVEHDR& header) {
    if (waveOutWrite(device, &header, sizeof header) != MMSYSERR_NOERROR) deviceLost.store(true);
}

void WaveOutDriver::StopRefillThread() {
    {
        std::lock_guard<std::mutex> hold(returnedLock);
        playing.store(0);
        refillThreadEnding = true;
        returnedCount = 0;
    }
    returnedChanged.notify_one();
    if (refillThread.joinable()) refillThread.join();
}

void WaveOutDriver::FreeBlock() {
    if (memoryHandle == nullptr) return;
    GlobalUnlock(memoryHandle);
    GlobalFree(memoryHandle);
    memoryHandle = nullptr;
    bufferMemory = nullptr;
}
