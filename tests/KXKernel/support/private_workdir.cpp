// Every kernel test process works in a private folder of its own, removed
// when the process ends: the files the kernel writes beside its caller
// (array dumps, the assertion log) land there, not in the build tree, and
// runs side by side do not meet.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class PrivateWorkingFolder : public ::testing::Environment {
public:
    void SetUp() override {
        std::error_code ec;
        original_ = std::filesystem::current_path(ec);
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "kxworkXXXXXX").string();
        if (mkdtemp(pattern.data()) && chdir(pattern.c_str()) == 0) folder_ = pattern;
    }
    void TearDown() override {
        if (folder_.empty()) return;
        std::error_code ec;
        std::filesystem::current_path(original_, ec);
        std::filesystem::remove_all(folder_, ec);
    }

private:
    std::filesystem::path original_;
    std::string folder_;
};

[[maybe_unused]] ::testing::Environment *const kFolder =
    ::testing::AddGlobalTestEnvironment(new PrivateWorkingFolder);

} // namespace
