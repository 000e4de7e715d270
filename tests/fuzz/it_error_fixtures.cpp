// Writes the error fixtures (support/error_fixtures.h) into a folder for scripts/leak-check to run the
// built program on, and prints "<file> <message>" for each.

#include "support/test_file_maker.h"

namespace {

TestFiles ErrorFixtureFiles(const std::vector<std::string>& folders) {
    TestFiles files;
    files.lines = AddErrorFixtures(files, folders[0] + "/");
    return files;
}

}  // namespace

const TestFileMaker kTestFileMaker = {"it_error_fixtures", {"folder"}, ErrorFixtureFiles};
