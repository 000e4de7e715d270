#pragma once

#include <string>
#include <vector>

// The command line as main is to use it. On Windows, where the program's own start-up code does the
// expansion that a POSIX shell does, every argument holding "*" or "?" stands for the names of the
// files that match it, in ascending byte order; elsewhere the shell has expanded them already.
class ProgramArguments {
public:
    ProgramArguments(int argc, char** argv);

    int Count() const { return static_cast<int>(arguments.size()); }
    const char* At(int index) const { return arguments[static_cast<size_t>(index)].c_str(); }

private:
    std::vector<std::string> arguments;
};

#ifdef _WIN32
// The names that a wildcard argument stands for, folder part kept, sorted by their bytes ("." and ".."
// never among them); the argument itself when it has no wildcard or nothing matches.
std::vector<std::string> ExpandWildcard(const std::string& argument);
#endif
