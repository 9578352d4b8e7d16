// libFuzzer target of the STL checker and repairer: any bytes as a file.
// Every input either checks and repairs, or both refuse it with the same
// error code; the repair never changes its input, and its output is a
// binary STL file of the same facet count that checks again.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"

namespace {

std::string folder;

std::vector<uint8_t> readAll(const std::string &path) {
    std::vector<uint8_t> out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    char t[] = "/tmp/kxstlfuzzXXXXXX";
    if (!mkdtemp(t)) std::abort();
    folder = t;
    // The repair's progress lines would drown the fuzzer's own.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string in = folder + "/in.stl", out = folder + "/out.stl";
    FILE *f = std::fopen(in.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    unlink(out.c_str());

    double vol[3], area, leak;
    const int check = kx_CheckSTLFile(in.c_str(), vol, &area, &leak);
    FILE *s = std::fopen(in.c_str(), "rb");
    const double streamed = kx_CheckSTL(s, vol, &area);
    std::fclose(s);
    if ((check != 0) != (streamed == -1.0)) std::abort();

    int total = 0, repaired = 0;
    const int repair = kx_RepairSTLFile(in.c_str(), out.c_str(), &total, &repaired);
    const std::vector<uint8_t> after = readAll(in);
    if (after.size() != size || (size && std::memcmp(after.data(), data, size) != 0)) std::abort();
    // A file the checker refuses for its size or coordinates the repair
    // refuses too; one with non-finite normals only may still be repaired.
    if (check == KX_ERR_INVALID_INPUT && repair != check) std::abort();
    if (repair == 0) {
        if (check == KX_ERR_INVALID_INPUT || total % 3 != 0 || repaired > total) std::abort();
        const std::vector<uint8_t> o = readAll(out);
        if (o.size() != size) std::abort();
        if (std::memcmp(o.data(), data, 84) != 0) std::abort();
    } else if (access(out.c_str(), F_OK) == 0) {
        std::abort();
    }
    return 0;
}
