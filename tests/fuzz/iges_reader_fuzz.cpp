// Reads the input bytes as an IGES file into a fresh model with every
// entity type selected and every report taken, then destroys the model.
// Nothing may crash, hang or allocate without bound.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kxkernel/kxkernel.h"

namespace {

void takeReport(const tagKX_IGES_MESSAGE *m) {
    // Touch the strings a report carries, as a host's log would.
    if (m->kind == IGESMSG_GLOBAL)
        for (int i = 0; i < 4; ++i)
            if (m->words[i]) (void)std::strlen(reinterpret_cast<const char *>(m->words[i]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = [] {
        kx_AccessInit(nullptr);
        return true;
    }();
    (void)started;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!f) return 0;
    kx_MODEL model = kx_CreateModel("Vesmar", nullptr);
    if (model) {
        tagKX_IGES_REPORT report{&takeReport, nullptr};
        tagKX_IGES_IMPORT opt;
        std::memset(&opt, 0, sizeof opt);
        opt.typeMask = 0xFFFFFFFFu;
        opt.report = &report;
        kx_LoadIges(f, model, &opt);
        kx_DestroyModel(model);
    }
    std::fclose(f);
    return 0;
}
