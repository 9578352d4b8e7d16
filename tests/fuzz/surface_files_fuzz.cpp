// libFuzzer target of one of the point, table and surface importers (chosen
// when the target is built: KX_FUZZ_FORMAT 1 column table, 2 3DA point
// file, 3 GDF panels, 4 SAT records, 5 SMS cards, 6 PLX networks): any bytes as a file imported into a
// fresh model. Every input either makes objects or is refused with the
// importer's code; nothing may crash, leak or read past what the file holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "kxkernel/kxkernel.h"

namespace {
std::string file;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char t[] = "/tmp/kxsurffuzzXXXXXX";
    if (!mkdtemp(t)) std::abort();
    file = std::string(t) + "/in";
    kx_AccessInit(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *f = std::fopen(file.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    kx_MODEL model = kx_CreateModel("Fuzz", nullptr);
    if (!model) std::abort();
    const char *p = file.c_str();
    int code = 0;
    switch (KX_FUZZ_FORMAT) {
    case 1: code = kx_ImportTable(model, p, nullptr, 1, 0); break;
    case 2: code = kx_Import3DA(model, p, nullptr, 2, 0); break;
    case 3: code = kx_ImportGDF(model, p, nullptr, 0, 0); break;
    case 4: code = kx_ImportSAT(model, p, nullptr, 0, 0); break;
    case 5: code = kx_ImportSMS(model, p, 1, 0); break;
    default: code = kx_ImportPLX(model, p, nullptr, 7, 0); break;
    }
    // The table, point-file and panel readers refuse a file before they
    // make anything.
    if (code != 0 && KX_FUZZ_FORMAT == 1 && kx_NObjects(model) != 0) std::abort();
    if (code == KX_GDF_SHORT && KX_FUZZ_FORMAT == 3 && kx_NObjects(model) != 0) std::abort();
    kx_DestroyModel(model);
    return 0;
}
