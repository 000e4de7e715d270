#pragma once

// The programs that write test files (the C API's files, the Python tests' songs, the fuzzers' seeds,
// the error fixtures) share one main(), in test_file_maker.cpp: each maker defines kTestFileMaker, whose
// make() gives its files for the folders of the command line, and main writes them (making the folders
// that are missing) and prints the lines the maker lists.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TestFile {
    size_t folder = 0;  // which folder of the command line
    std::string name;   // in it
    std::vector<uint8_t> bytes;
};

struct TestFiles {
    std::vector<TestFile> files;
    std::vector<std::string> lines;  // printed once every file is written
};

struct TestFileMaker {
    const char* program;
    std::vector<const char*> folders;  // what each folder of the command line is for, in the usage line
    TestFiles (*make)(const std::vector<std::string>& folders);
};

// Defined by each maker.
extern const TestFileMaker kTestFileMaker;

// The error fixtures (support/error_fixtures.h) as NAME.it files in the first folder; the lines that list
// them, "<prefix>NAME.it <message>" ("" message: it plays), as errors.txt and the leak check read them.
std::vector<std::string> AddErrorFixtures(TestFiles& files, const std::string& prefix);
// The lines as one text, each ended.
std::string TextOf(const std::vector<std::string>& lines);
// Bytes of a text.
std::vector<uint8_t> BytesOf(const std::string& text);
