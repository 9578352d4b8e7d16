// libFuzzer target of the kernel's offsets files: the input is written to a
// file that is imported as OFE, checked and converted as a station
// wireframe, and read as an offsets wireframe with station ends taken from
// its own line count. Nothing may crash or read outside what was read; the
// results are only checked for their documented codes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/offsets.h"

namespace {

std::string folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char t[] = "/tmp/kxofffuzzXXXXXX";
    if (!mkdtemp(t)) std::abort();
    folder = t;
    kx_AccessInit(nullptr);
    kx_SetDateTimeStamp("01-Jan-2026  00:00:00");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string in = folder + "/in.txt", ofe = folder + "/out.ofe";
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    kx_MODEL model = kx_CreateModel("Fuzz", nullptr);
    const int imported = kx_ImportOFE(model, in.c_str(), nullptr, nullptr, 0);
    if (imported != 0 && imported != KX_ERR_SYNTAX && imported != KX_ERR_NAME_IN_USE) std::abort();

    SDAI ends{0, nullptr};
    if (kx_Qualify3DAforOffsets(in.c_str(), &ends)) {
        const int rc = kx_FlotanWFtoOFE(in.c_str(), &ends, ofe.c_str());
        if (rc != 0 && rc != KX_ERR_SYNTAX && rc != 2) std::abort();
    }
    // Station ends from the input's line count: stations of three lines.
    int lines = 0;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';
    kx_RedimSDAI(&ends, 0);
    for (int e = 3; e <= lines + 3; e += 3)
        kx_AppendToSDAI(&ends, e);
    const SDAI knuckles{0, nullptr}, omit{0, nullptr};
    for (int layout = 1; layout <= 3; ++layout) {
        FILE *wf = std::fopen(in.c_str(), "r"), *out = std::tmpfile();
        if (!wf || !out) std::abort();
        int st = 0, mp = 0, ln = 0, flag = 0;
        double place[3];
        const int rc = kx_SaveOffsets(model, wf, &ends, &knuckles, &omit, out, 3, "FUZZ", layout, &st, &mp,
                                      &ln, &flag, place);
        if (rc != 0 && rc != KX_ERR_SYNTAX) std::abort();
        std::fclose(wf);
        std::fclose(out);
    }
    kx_RedimSDAI(&ends, 0);
    kx_DestroyModel(model);
    std::remove(in.c_str());
    std::remove(ofe.c_str());
    return 0;
}
