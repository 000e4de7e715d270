// The waveOut calls over the installed WaveDevice: argument checks and header bookkeeping live here,
// the playing itself in the device's stream.

#include <atomic>

#include "platform/linux/alsa_wave_device.h"
#include "platform/wave_device.h"

namespace {

// Callback kinds in waveOutOpen's flags; only a function (or no callback at all) is offered.
constexpr DWORD kCallbackTypeMask = 0x00070000;
constexpr DWORD kCallbackNull = 0x00000000;
constexpr UINT kWaveMapper = static_cast<UINT>(-1);

// Null while no device is installed; CurrentWaveDevice then falls back to ALSA.
std::atomic<WaveDevice*> installedDevice{nullptr};

bool IsDeviceZero(UINT_PTR deviceId) { return deviceId == 0 || deviceId == kWaveMapper; }

// The derived fields must agree with the others: 16-bit stereo at 22,050 Hz needs a block align of
// 4 and 88,200 bytes a second. ScaleByVolume relies on the channel and sample sizes let through
// here.
bool IsSensiblePcm(const WAVEFORMATEX& format) {
    if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
    if (format.nChannels != 1 && format.nChannels != 2) return false;
    if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
    if (format.nSamplesPerSec == 0) return false;
    const DWORD align = format.nChannels * (format.wBitsPerSample / 8u);
    return format.nBlockAlign == align && format.nAvgBytesPerSec == format.nSamplesPerSec * align;
}

// A handle given as a device id (0 is what the driver passes before opening) means the device itself.
WaveDevice& DeviceOf(HWAVEOUT device) { return device == nullptr ? CurrentWaveDevice() : device->device; }

}  // namespace

void InstallWaveDevice(WaveDevice* device) { installedDevice.store(device); }

// Looked up afresh on each call, while an open stream keeps the device it was opened on;
// installing another one does not move it.
WaveDevice& CurrentWaveDevice() {
    WaveDevice* device = installedDevice.load();
    return device != nullptr ? *device : AlsaWaveDeviceInstance();
}

void HWAVEOUT__::HandBack(WAVEHDR& header) {
    // The flags change before the callback runs, so that the callback can unprepare the header or
    // write it again at once; both are refused while WHDR_INQUEUE is set.
    header.dwFlags = (header.dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    Notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(&header));
}

void HWAVEOUT__::Notify(UINT message, DWORD_PTR param1) {
    // Runs on the calling thread: WOM_OPEN and WOM_CLOSE arrive on the thread that opens or
    // closes, WOM_DONE from a QueuedWaveStream on its player thread.
    if (client.callback != nullptr) client.callback(this, message, client.instance, param1, 0);
}

MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, WAVEOUTCAPSA* caps, UINT capsSize) {
    if (!IsDeviceZero(deviceId)) return MMSYSERR_BADDEVICEID;
    if (caps == nullptr || capsSize < sizeof(WAVEOUTCAPSA)) return MMSYSERR_INVALPARAM;
    return CurrentWaveDevice().GetCaps(*caps);
}

MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
    if (!IsDeviceZero(deviceId)) return MMSYSERR_BADDEVICEID;
    if (device == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
    WaveClient client;
    const DWORD callbackType = flags & kCallbackTypeMask;
    if (callbackType == CALLBACK_FUNCTION) {
        client.callback = reinterpret_cast<WaveOutCallback>(callback);
        client.instance = instance;
    } else if (callbackType != kCallbackNull) {
        return MMSYSERR_INVALPARAM;
    }
    if (!IsSensiblePcm(*format)) return WAVERR_BADFORMAT;
    HWAVEOUT opened = nullptr;
    const MMRESULT result = CurrentWaveDevice().Open(*format, client, &opened);
    if (result != MMSYSERR_NOERROR) return result;
    *device = opened;
    // The caller's handle is stored by now, so a callback that reads it on WOM_OPEN finds it set.
    opened->Notify(WOM_OPEN, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) {
    // The volume belongs to the device, not the stream, so it outlasts a close. A QueuedWaveStream
    // reads it once per header, and a change is heard from the next header on.
    DeviceOf(device).volume.store(volume);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD* volume) {
    if (volume == nullptr) return MMSYSERR_INVALPARAM;
    *volume = DeviceOf(device).volume.load();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || headerSize < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // Marked before Write, because the player thread may finish the header and clear the flag
    // before Write returns; marking it afterwards would leave a returned header looking queued.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    const MMRESULT result = device->Write(*header);
    // Only a refused header is touched again; an accepted one may already be back with the client.
    if (result != MMSYSERR_NOERROR) header->dwFlags &= ~WHDR_INQUEUE;
    return result;
}

MMRESULT waveOutReset(HWAVEOUT device) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    // Not to be called from the WOM_DONE callback of a QueuedWaveStream: Reset waits for the
    // player thread, which is the one running that callback.
    device->Reset();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
    if (device == nullptr) return MMSYSERR_INVALHANDLE;
    const MMRESULT result = device->Close();
    // A refused close leaves the stream open and the handle valid, so the caller can reset it and
    // close again.
    if (result != MMSYSERR_NOERROR) return result;
    // Comes before the delete, since Notify reads the client from the stream. The handle is still
    // valid inside the WOM_CLOSE callback and dangles once this call returns.
    device->Notify(WOM_CLOSE, 0);
    delete device;
    return MMSYSERR_NOERROR;
}
