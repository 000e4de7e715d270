/*
 * Expands the paths given into one flat list of files, in the order of the paths. Folders are read
 * one level deep, and trouble with one is noted as a problem line while the rest of the paths go
 * on.
 */
#include "tools/play/playlist.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

bool HasItExtension(const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    // The casts matter: tolower is undefined for a negative char. A file named just ".it" has no
    // extension by the library's rules and does not match.
    return extension.size() == 3 && extension[0] == '.' && std::tolower(static_cast<unsigned char>(extension[1])) == 'i' &&
           std::tolower(static_cast<unsigned char>(extension[2])) == 't';
}

// The folder's .it files in name order; empty when it holds none or cannot be read.
std::vector<std::string> FolderModules(const std::string& folder, std::error_code& error) {
    std::vector<std::filesystem::path> found;
    // A failed step sets the error and ends the walk; what was found until then is still returned,
    // and MakePlaylist adds it beside the problem line.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // Kept apart from the folder's error, so one entry whose type cannot be read does not end
        // the walk.
        std::error_code typeError;
        if (HasItExtension(it->path()) && !it->is_directory(typeError)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end(),
              [](const std::filesystem::path& a, const std::filesystem::path& b) { return a.filename() < b.filename(); });
    std::vector<std::string> files;
    for (const std::filesystem::path& path : found) files.push_back(path.string());
    return files;
}

}  // namespace

Playlist MakePlaylist(const std::vector<std::string>& paths) {
    Playlist playlist;
    for (const std::string& path : paths) {
        std::error_code error;
        if (!std::filesystem::is_directory(path, error)) {
            playlist.files.push_back(path);
            continue;
        }
        const std::vector<std::string> modules = FolderModules(path, error);
        if (error)
            playlist.problems.push_back(path + ": " + error.message());
        else if (modules.empty())
            playlist.problems.push_back(path + ": no .it files in the folder");
        playlist.files.insert(playlist.files.end(), modules.begin(), modules.end());
    }
    return playlist;
}

void ShufflePlaylist(Playlist& playlist, std::mt19937& random) {
    std::shuffle(playlist.files.begin(), playlist.files.end(), random);
}
