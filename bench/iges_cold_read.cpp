// One IGES read in a process of its own, for the cold-read rows of
// iges_bench: a process whose heap has held nothing yet reads the file once
// and leaves. Built twice: with VESMAR_COLD_READ_OCCT, OpenCASCADE's read
// and transfer to shapes; without, our read into a fresh model. Each
// program links only its own side's libraries.
//
//     iges_cold_read_kernel FILE      iges_cold_read_occt FILE
//
// Standard output: one line, "<seconds of the read> <objects or shapes
// made> <peak resident KB before the read> <peak resident KB after it>".
// Exit status 0 when the read succeeded. The process leaves without
// tearing down what it read (on both sides alike): the rows measure the
// read, not the teardown.
//
// The peaks are the address space's own high-water mark (VmHWM): the
// ru_maxrss of a process started from another keeps the high-water mark of
// the address space it was started from (the bench's, with its fixture),
// so it cannot tell this process's peak.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#ifdef VESMAR_COLD_READ_OCCT
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#else
#include "kxkernel/kxkernel.h"
#endif

namespace {

long peakKb() {
    long kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0) {
                std::sscanf(line + 6, "%ld", &kb);
                break;
            }
        std::fclose(f);
    }
    return kb;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const char *path = argv[1];
    long made = 0;
    bool ok = false;
#ifdef VESMAR_COLD_READ_OCCT
    IGESControl_Controller::Init();
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
    const long before = peakKb();
    const auto t0 = std::chrono::steady_clock::now();
    // Left to the process's end, as ours is.
    auto *reader = new IGESControl_Reader;
    ok = reader->ReadFile(path) == IFSelect_RetDone;
    if (ok) {
        reader->TransferRoots();
        made = reader->NbShapes();
    }
#else
    kx_SetCallbacksEnabled(1);
    kx_AccessInit(nullptr);
    const long before = peakKb();
    const auto t0 = std::chrono::steady_clock::now();
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kx_SetModelUnits(m, 7);
    ok = kx_ReadIges(path, m, nullptr) == 0;
    if (ok)
        for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
            ++made;
#endif
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.9f %ld %ld %ld\n", seconds, made, before, peakKb());
    std::fflush(stdout);
    _exit(ok ? 0 : 1);
}
