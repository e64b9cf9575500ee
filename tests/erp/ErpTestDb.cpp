/*
 * Gives test files a directory of their own per process id, so parallel runs do not collide, and
 * clears leftovers before and after use.
 */
#include "tests/erp/ErpTestDb.h"

#include <filesystem>
#include <unistd.h>

TempPath::TempPath(const std::string& name) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("kovra-erp-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    path_ = (dir / name).string();
    std::filesystem::remove(path_);
}

TempPath::~TempPath() {
    // With an error_code, a failed removal, such as a directory still in use, does not throw out
    // of the destructor.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    // The directory goes with its last file.
    std::filesystem::remove(std::filesystem::path(path_).parent_path(), ec);
}
