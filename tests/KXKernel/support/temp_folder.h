// A private temporary folder for files a test writes, removed afterwards.
#ifndef KXKERNEL_TESTS_TEMP_FOLDER_H
#define KXKERNEL_TESTS_TEMP_FOLDER_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kxtest {

struct TempFolder {
    std::string dir;
    TempFolder() {
        char t[] = "/tmp/kxexchXXXXXX";
        if (mkdtemp(t)) dir = t;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    // Writes bytes as given (no line-end translation); returns the path.
    std::string write(const std::string &name, const std::string &bytes) const {
        std::ofstream f(path(name), std::ios::binary);
        f << bytes;
        return path(name);
    }
};

} // namespace kxtest

#endif
