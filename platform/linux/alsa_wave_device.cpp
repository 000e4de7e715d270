// Wave device 0 as an ALSA PCM: the one named by TARNEL_AUDIO_DEVICE, or ALSA's "default" (which
// reaches PipeWire or PulseAudio where they run). Setting the volume scales only our own stream; the
// system mixer is never touched.

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/linux/alsa_wave_device.h"
#include "platform/linux/queued_wave_stream.h"

namespace {

constexpr const char* kDeviceVariable = "TARNEL_AUDIO_DEVICE";
constexpr const char* kDefaultPcm = "default";
// ALSA's own buffer holds about two of the driver's 8192-byte buffers, so that the driver's queue,
// not ALSA, sets the latency.
constexpr snd_pcm_uframes_t kAlsaBufferBytes = 2 * 8192;
constexpr unsigned kPeriodsPerBuffer = 4;
// The pauses before each new attempt to bring back a PCM whose writes keep failing: about three
// seconds in all, time for a sound server that restarts to answer again, before the device counts
// as gone. Growing, so that a device that is gone costs next to nothing meanwhile.
constexpr DWORD kRecoveryPauses[] = {100, 200, 400, 800, 1600};

struct CapsFormat {
    unsigned rate;
    unsigned channels;
    snd_pcm_format_t format;
    DWORD flag;
};

constexpr CapsFormat kCapsFormats[] = {
    {11025, 1, SND_PCM_FORMAT_U8, WAVE_FORMAT_1M08},     {11025, 2, SND_PCM_FORMAT_U8, WAVE_FORMAT_1S08},
    {11025, 1, SND_PCM_FORMAT_S16_LE, WAVE_FORMAT_1M16}, {11025, 2, SND_PCM_FORMAT_S16_LE, WAVE_FORMAT_1S16},
    {22050, 1, SND_PCM_FORMAT_U8, WAVE_FORMAT_2M08},     {22050, 2, SND_PCM_FORMAT_U8, WAVE_FORMAT_2S08},
    {22050, 1, SND_PCM_FORMAT_S16_LE, WAVE_FORMAT_2M16}, {22050, 2, SND_PCM_FORMAT_S16_LE, WAVE_FORMAT_2S16},
    {44100, 1, SND_PCM_FORMAT_U8, WAVE_FORMAT_4M08},     {44100, 2, SND_PCM_FORMAT_U8, WAVE_FORMAT_4S08},
    {44100, 1, SND_PCM_FORMAT_S16_LE, WAVE_FORMAT_4M16}, {44100, 2, SND_PCM_FORMAT_S16_LE, WAVE_FORMAT_4S16},
};

// ALSA would print its complaints on the console, between the program's own lines; the answers
// themselves say what went wrong.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

const char* PcmName() {
    const char* name = std::getenv(kDeviceVariable);
    return name != nullptr && name[0] != '\0' ? name : kDefaultPcm;
}

MMRESULT OpenAnswer(int error) { return error == -EBUSY ? MMSYSERR_ALLOCATED : MMSYSERR_ERROR; }

// Opened without blocking, so that a device held by someone else answers busy instead of waiting.
int OpenPcm(snd_pcm_t** pcm) {
    snd_lib_error_set_handler(QuietAlsaErrors);
    const int error = snd_pcm_open(pcm, PcmName(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0) return error;
    return snd_pcm_nonblock(*pcm, 0);
}

// 0, WAVERR_BADFORMAT when the PCM refuses the format, or another error.
MMRESULT ConfigurePcm(snd_pcm_t* pcm, const WAVEFORMATEX& format) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm, hw) < 0) return MMSYSERR_ERROR;
    const snd_pcm_format_t sampleFormat = format.wBitsPerSample == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
    if (snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, sampleFormat) < 0 ||
        snd_pcm_hw_params_set_channels(pcm, hw, format.nChannels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, hw, format.nSamplesPerSec, 0) < 0) {
        return WAVERR_BADFORMAT;
    }
    snd_pcm_uframes_t bufferFrames = kAlsaBufferBytes / format.nBlockAlign;
    snd_pcm_uframes_t periodFrames = bufferFrames / kPeriodsPerBuffer;
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &bufferFrames);
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &periodFrames, nullptr);
    if (snd_pcm_hw_params(pcm, hw) < 0) return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

// The PCM opened and set up for the format, or null with the answer for waveOutOpen.
MMRESULT OpenConfiguredPcm(const WAVEFORMATEX& format, snd_pcm_t** pcm) {
    *pcm = nullptr;
    snd_pcm_t* opened = nullptr;
    const int error = OpenPcm(&opened);
    if (error < 0) {
        if (opened != nullptr) snd_pcm_close(opened);
        return OpenAnswer(error);
    }
    const MMRESULT configured = ConfigurePcm(opened, format);
    if (configured != MMSYSERR_NOERROR) {
        snd_pcm_close(opened);
        return configured;
    }
    *pcm = opened;
    return MMSYSERR_NOERROR;
}

class AlsaWaveStream : public QueuedWaveStream {
public:
    AlsaWaveStream(WaveDevice& deviceIn, const WaveClient& clientIn, const WAVEFORMATEX& formatIn, snd_pcm_t* pcmIn)
        : QueuedWaveStream(deviceIn, clientIn, formatIn), pcm(pcmIn) {}
    ~AlsaWaveStream() override {
        StopPlayer();
        ClosePcm();
    }

protected:
    // Blocks until ALSA has taken every frame. A failed write is first mended at once, as an underrun
    // or a suspend is; one that comes back gets the growing pauses, each followed by a PCM opened
    // anew (one whose sound server went away stays broken), until they run out.
    Played Play(const uint8_t* bytes, uint32_t count) override {
        snd_pcm_uframes_t framesLeft = count / format.nBlockAlign;
        bool mendTried = false;
        size_t pausesTaken = 0;
        while (framesLeft > 0) {
            const snd_pcm_sframes_t written = pcm == nullptr ? -EBADFD : snd_pcm_writei(pcm, bytes, framesLeft);
            if (written > 0) {
                mendTried = false;
                pausesTaken = 0;
                framesLeft -= static_cast<snd_pcm_uframes_t>(written);
                bytes += static_cast<size_t>(written) * format.nBlockAlign;
                continue;
            }
            if (!mendTried && pcm != nullptr) {
                mendTried = true;
                if (snd_pcm_recover(pcm, written < 0 ? static_cast<int>(written) : -EIO, 1) == 0) continue;
            }
            if (pausesTaken == std::size(kRecoveryPauses)) return Played::DeviceGone;
            if (!PauseBeforeRetry(kRecoveryPauses[pausesTaken++])) return Played::Taken;
            ClosePcm();
            OpenConfiguredPcm(format, &pcm);
        }
        return Played::Taken;
    }
    void Discard() override {
        if (pcm == nullptr) return;
        snd_pcm_drop(pcm);
        snd_pcm_prepare(pcm);
    }

private:
    void ClosePcm() {
        if (pcm == nullptr) return;
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
        pcm = nullptr;
    }

    snd_pcm_t* pcm;
};

class AlsaWaveDevice : public WaveDevice {
public:
    MMRESULT GetCaps(WAVEOUTCAPSA& caps) override {
        snd_pcm_t* pcm = nullptr;
        const int error = OpenPcm(&pcm);
        if (error < 0) {
            if (pcm != nullptr) snd_pcm_close(pcm);
            return OpenAnswer(error);
        }
        caps = WAVEOUTCAPSA{};
        std::strncpy(caps.szPname, PcmName(), sizeof caps.szPname - 1);
        snd_pcm_hw_params_t* any = nullptr;
        snd_pcm_hw_params_t* trial = nullptr;
        snd_pcm_hw_params_alloca(&any);
        snd_pcm_hw_params_alloca(&trial);
        if (snd_pcm_hw_params_any(pcm, any) >= 0) {
            for (const CapsFormat& entry : kCapsFormats) {
                snd_pcm_hw_params_copy(trial, any);
                if (snd_pcm_hw_params_set_format(pcm, trial, entry.format) == 0 &&
                    snd_pcm_hw_params_set_channels(pcm, trial, entry.channels) == 0 &&
                    snd_pcm_hw_params_test_rate(pcm, trial, entry.rate, 0) == 0) {
                    caps.dwFormats |= entry.flag;
                }
            }
            caps.wChannels = snd_pcm_hw_params_test_channels(pcm, any, 2) == 0 ? 2 : 1;
        }
        snd_pcm_close(pcm);
        return MMSYSERR_NOERROR;
    }

    MMRESULT Open(const WAVEFORMATEX& format, const WaveClient& client, HWAVEOUT* opened) override {
        snd_pcm_t* pcm = nullptr;
        const MMRESULT pcmOpened = OpenConfiguredPcm(format, &pcm);
        if (pcmOpened != MMSYSERR_NOERROR) return pcmOpened;
        auto* stream = new (std::nothrow) AlsaWaveStream(*this, client, format, pcm);
        if (stream == nullptr) {
            snd_pcm_close(pcm);
            return MMSYSERR_NOMEM;
        }
        stream->StartPlayer();
        *opened = stream;
        return MMSYSERR_NOERROR;
    }
};

}  // namespace

WaveDevice& AlsaWaveDeviceInstance() {
    static AlsaWaveDevice device;
    return device;
}
