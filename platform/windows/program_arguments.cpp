// Wildcard arguments expanded by the program, not by the C runtime: MinGW's runtime sorts the matches
// without regard to case, where the first match in byte order is the one to play ("B.it" before
// "a.it"). The runtime's own expansion is turned off here, and the Microsoft runtime's is not linked.

#include "platform/program_arguments.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#ifdef __MINGW32__
int _dowildcard = 0;
#endif

namespace {

bool HasWildcard(const std::string& argument) { return argument.find_first_of("*?") != std::string::npos; }

// The folder part of a pattern, as the matches are to be named: everything up to its last separator.
std::string FolderPart(const std::string& pattern) {
    const size_t separator = pattern.find_last_of("\\/:");
    return separator == std::string::npos ? std::string() : pattern.substr(0, separator + 1);
}

bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

std::vector<std::string> ExpandWildcard(const std::string& argument) {
    if (!HasWildcard(argument)) return {argument};
    std::vector<std::string> matches;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(argument.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        const std::string folder = FolderPart(argument);
        do {
            if (!IsDotEntry(found.cFileName)) matches.push_back(folder + found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    if (matches.empty()) return {argument};
    // std::string compares its characters as unsigned bytes.
    std::sort(matches.begin(), matches.end());
    return matches;
}

ProgramArguments::ProgramArguments(int argc, char** argv) {
    if (argc > 0) arguments.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::vector<std::string> expanded = ExpandWildcard(argv[i]);
        arguments.insert(arguments.end(), expanded.begin(), expanded.end());
    }
}
