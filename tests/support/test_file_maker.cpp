/*
 * Checks the command line against the maker's folder list, has make() build the files in memory,
 * then writes them and prints the lines. A wrong number of folders ends with 2 and a failed write
 * with 1, in both cases before any of the maker's lines is printed.
 */
#include "support/test_file_maker.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "support/error_fixtures.h"
#include "support/file_bytes.h"

std::vector<std::string> AddErrorFixtures(TestFiles& files, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const ErrorFixture& fixture : LoadErrorFixtures()) {
        const std::string name = std::string(fixture.name) + ".it";
        files.files.push_back({0, name, fixture.bytes});
        lines.push_back(prefix + name + " " + fixture.message);
    }
    return lines;
}

std::string TextOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<uint8_t> BytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

int main(int argc, char** argv) {
    const TestFileMaker& maker = kTestFileMaker;
    // argv[0] is the program itself, so two folders need an argc of 3.
    if (size_t(argc) != maker.folders.size() + 1) {
        std::string usage = std::string("Usage: ") + maker.program;
        for (const char* folder : maker.folders) usage += std::string(" <") + folder + ">";
        std::fprintf(stderr, "%s\n", usage.c_str());
        return 2;
    }
    const std::vector<std::string> folders(argv + 1, argv + argc);
    const TestFiles made = maker.make(folders);
    for (const std::string& folder : folders) {
        std::error_code error;
        // With an error code this does not throw; a folder that already exists is no error.
        std::filesystem::create_directories(folder, error);
    }
    for (const TestFile& file : made.files) {
        // The index is not checked here, so a maker must keep file.folder below the number of
        // folders.
        const std::filesystem::path path = std::filesystem::path(folders[file.folder]) / file.name;
        if (!WriteFileBytes(path, file.bytes)) {
            std::fprintf(stderr, "%s: cannot write %s\n", maker.program, path.string().c_str());
            return 1;
        }
    }
    for (const std::string& line : made.lines) std::printf("%s\n", line.c_str());
    return 0;
}
