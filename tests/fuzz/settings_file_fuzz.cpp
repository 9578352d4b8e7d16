// Reads the input bytes as a settings file. The offset file it names is
// looked for as the program does; when it cannot be found the host answers
// with a small box hull of our own, so that the settings read always go on
// to the computing that follows: scaling, placement, integration and
// equilibrium.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine_fuzz_support.h"
#include "flotan/settings.h"

namespace {

// A box 10 long, 2 wide and 2 deep in three stations (hundredths).
constexpr const char* kBoxHull =
    "     1 box\n3 0\n0 4\n0 0\n0 100\n200 100\n200 0\n500 4\n0 0\n0 100\n200 100\n200 0\n"
    "1000 4\n0 0\n0 100\n200 100\n200 0\n";

class BoxHost : public flotan::FlotanHost {
public:
    explicit BoxHost(const std::string& box) : box_(box) {}
    bool AskYesNo(const std::string&, const std::string&) override { return true; }
    bool ChooseOpenFile(const std::string&, const std::string&, std::string& chosen) override
    {
        chosen = box_;
        return true;
    }

private:
    std::string box_;
};

// Scratch files on a memory file system where there is one: the save's
// fsync then costs nothing.
std::string ScratchName(const char* stem)
{
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/" + stem + "XXXXXX";
}

const std::string& BoxFile()
{
    static const std::string path = [] {
        std::string tmpl = ScratchName("settings_fuzz_");
        const int fd = mkstemp(tmpl.data());
        if (fd < 0) std::abort();
        const std::string text = kBoxHull;
        if (write(fd, text.data(), text.size()) != ssize_t(text.size())) std::abort();
        close(fd);
        std::atexit([] { std::remove(BoxFile().c_str()); });
        return tmpl;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& box = BoxFile();
    flotan::fuzz::MemoryFile file(data, size);
    if (file.Path().empty()) return 0;
    flotan::Hull hull;
    BoxHost host(box);
    if (!flotan::ReadSettingsFile(hull, host, file.Path())) return 0;
    if (!flotan::ReadOffsetFile(hull, host, hull.OffsetFilePath)) return 0;
    flotan::fuzz::ComputeAfterRead(hull, host);
    // The settings are written back as the program saves them.
    std::string out = ScratchName("settings_fuzz_out_");
    const int fd = mkstemp(out.data());
    if (fd >= 0) {
        close(fd);
        flotan::Module1::WriteSettingsFile(hull, host, out);
        hull.SettingsFilePath = out;
        hull.SettingsFileTitle = "out";
        flotan::Module1::SettingsChanged(hull, host);
        std::remove(out.c_str());
    }
    return 0;
}
