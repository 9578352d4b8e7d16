// Reads the input bytes as a model through the kernel's model text reader,
// then as one object record, then as an older model file, and destroys what
// was read. Nothing may crash, hang or allocate without bound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/model_reader.h"

namespace {

struct Input {
    const uint8_t *data;
    size_t size;
    size_t pos;
};

// Hands the bytes out in uneven blocks so that tokens straddle block ends.
int readInput(void *ctx, char *buf, int cap) {
    auto *in = static_cast<Input *>(ctx);
    size_t n = std::min(in->size - in->pos, size_t(cap));
    if (n > 4093) n = 4093;
    std::memcpy(buf, in->data + in->pos, n);
    in->pos += n;
    return int(n);
}

void ignoreReport(void *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = [] {
        kx_AccessInit(nullptr);
        kx_SetCallback(KXCB_READ_REPORT, ignoreReport);
        return true;
    }();
    (void)started;

    Input in{data, size, 0};
    KXStreamReader reader{&in, readInput};
    kx_MODEL m = nullptr;
    kx_ReadModel(&reader, nullptr, &m);
    if (m) kx_DestroyModel(m);

    // The same bytes as a single record (up to the first NUL).
    kx_MODEL host = kx_CreateModel("Vesmar", nullptr);
    if (host) {
        const std::string text(reinterpret_cast<const char *>(data), size);
        SDAH placeholders{0, nullptr};
        kx_CreateObjectFromSyntax(host, text.c_str(), &placeholders);
        kx_RedimSDAH(&placeholders, 0);
        kx_DestroyModel(host);
    }

    // The same bytes as a file of the older format, through an in-memory
    // file that the reader opens by path.
    const int fd = memfd_create("model", 0);
    if (fd >= 0) {
        if (write(fd, data, size) == ssize_t(size)) {
            const std::string path = "/proc/self/fd/" + std::to_string(fd);
            double version = 0;
            kx_IsFileKXK(path.c_str(), 0, &version);
            kx_IsFileKXK(path.c_str(), 1, &version);
            kx_MODEL old = nullptr;
            int lines = 0;
            kx_ReadRep(&old, path.c_str(), &lines, nullptr);
            if (old) kx_DestroyModel(old);
        }
        close(fd);
    }
    return 0;
}
