// The kernel's diagnostic printing of some trace kinds into a fresh folder
// under /tmp, for the life of the object; the folder is removed with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "kxkernel/kxkernel.h"

namespace kxtest {

class DiagnosticTrace {
public:
    explicit DiagnosticTrace(std::initializer_list<int> kinds, const char *prefix = "trace") {
        std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        folder_ = pattern;
        for (int k : kinds)
            kx_AppendToSDAI(&kinds_, k);
        kx_SetDiagnosticPrint(folder_.c_str(), &kinds_);
    }
    ~DiagnosticTrace() {
        Stop();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    DiagnosticTrace(const DiagnosticTrace &) = delete;
    DiagnosticTrace &operator=(const DiagnosticTrace &) = delete;

    // Whether the folder was made and the printing started.
    bool Started() const { return !folder_.empty(); }
    // Ends the printing; the files stay until the object goes.
    void Stop() {
        if (folder_.empty() || stopped_) return;
        kx_SetDiagnosticPrint(folder_.c_str(), nullptr);
        kx_RedimSDAI(&kinds_, 0);
        stopped_ = true;
    }
    // Whether the named file of the folder can be read.
    bool Has(const std::string &file) const { return std::ifstream(folder_ + "/" + file).good(); }
    // The whole text of the named file of the folder (empty when missing).
    std::string Text(const std::string &file) const {
        std::ifstream in(folder_ + "/" + file);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string folder_;
    SDAI kinds_{0, nullptr};
    bool stopped_ = false;
};

} // namespace kxtest
