// Imports the input bytes as a DXF file (ASCII or binary, by its sentinel)
// into a fresh model with every entity kind selected, then destroys the
// model. Nothing may crash, hang or allocate without bound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>

#include "kxkernel/kxkernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = [] {
        kx_AccessInit(nullptr);
        return true;
    }();
    (void)started;
    // The import reads a path: the bytes go to an anonymous in-memory file.
    const int fd = memfd_create("dxf", MFD_CLOEXEC);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < size) {
        const ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) break;
        done += size_t(w);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // The import's diagnostics go to standard error: silence them for the
    // run, so that the fuzzer's own report stays readable.
    std::fflush(stderr);
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) dup2(null, 2);
    kx_MODEL model = kx_CreateModel("Vesmar", nullptr);
    if (model) {
        kx_ImportDXF(model, path.c_str(), nullptr, 31, 0, 1e-6, 0, 1, 1.0, nullptr);
        kx_DestroyModel(model);
    }
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    }
    if (null >= 0) close(null);
    close(fd);
    return 0;
}
