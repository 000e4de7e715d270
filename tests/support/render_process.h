#pragma once

// Runs the tarnel-render program as a whole process for tests, and reads back the WAV files it writes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh, empty folder under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const;

private:
    std::filesystem::path path;
};

struct RenderRun {
    int exitCode = -1;
    std::string out;  // everything the program wrote to standard output, bytes as they came
    std::string err;
};

// The tarnel-render program of this build.
std::filesystem::path RenderProgramPath();
// Runs tarnel-render with the arguments in the folder workFolder and collects its output.
RenderRun RunRenderProgram(const std::vector<std::string>& arguments, const std::filesystem::path& workFolder);

// A WAV file taken apart; `problem` names the first thing that is not a canonical 44-byte-header PCM WAV
// whose sizes agree with the file's length.
struct WavContents {
    uint32_t riffSize = 0;
    uint32_t fmtSize = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t frameRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint32_t dataSize = 0;
    std::vector<int16_t> samples;  // 16-bit data, left and right alternating
    std::vector<float> floats;     // the data of format 3
    uint32_t factFrames = 0;       // the "fact" chunk's count, 0 when there is none
    bool samplerLoop = false;      // a "smpl" chunk with a loop, over the data's frames:
    uint32_t loopStart = 0;        //   its first frame
    uint32_t loopLast = 0;         //   its last frame
    std::string problem;

    uint64_t Frames() const {
        return channels == 0 ? 0 : (formatTag == 3 ? floats.size() : samples.size()) / channels;
    }
};
// The canonical 44-byte header of 16-bit PCM and its data. readSamples false: the header only, for big
// files whose samples a test does not look at.
WavContents ParseWav(const std::string& bytes, bool readSamples = true);
// Any WAV the renderer writes, chunk by chunk: "fmt " of PCM or floats, "fact", "data", "smpl".
WavContents ParseWavChunks(const std::string& bytes);

// The largest absolute sample value.
int32_t PeakLevel(const std::vector<int16_t>& samples);
