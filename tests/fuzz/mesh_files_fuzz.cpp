// libFuzzer target of one of the text and mesh importers (chosen when the
// target is built: KX_FUZZ_FORMAT 1 STL, 2 OBJ, 3 UTP, 4 RAW, 5 VRML, 6 Gambit neutral): any
// bytes as a file imported into a fresh model. Every input either makes
// objects or is refused with the importer's code; nothing may crash, leak
// or read past what the file holds.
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
    char t[] = "/tmp/kxmeshfuzzXXXXXX";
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
    case 1: code = kx_ImportSTL(model, p, nullptr, 0, 0); break;
    case 2: code = kx_ImportOBJ(model, p, nullptr, 0, 0); break;
    case 3: code = kx_ImportUTP(model, p, nullptr, 0, 0); break;
    case 4: code = kx_ImportRAW(model, p, nullptr, 0, 0); break;
    case 5: code = kx_ImportWRL(model, p, nullptr, 3, 0); break;
    default: code = kx_ImportNEU(model, p, nullptr, 1); break;
    }
    // A refused file makes nothing (the neutral file keeps what it made
    // before the failure).
    if (code != 0 && KX_FUZZ_FORMAT != 6 && kx_NObjects(model) != 0) std::abort();
    kx_DestroyModel(model);
    return 0;
}
