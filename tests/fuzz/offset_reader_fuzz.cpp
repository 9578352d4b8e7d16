// Reads the input bytes as an offset file and, when it is accepted, computes
// what opening the hull computes. Nothing may crash, hang or allocate
// without bound.
#include <cstdint>

#include "engine_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    flotan::fuzz::MemoryFile file(data, size);
    if (file.Path().empty()) return 0;
    flotan::Hull hull;
    flotan::FlotanHost host;
    if (flotan::ReadOffsetFile(hull, host, file.Path())) {
        hull.Displ = 1.0f;
        flotan::fuzz::ComputeAfterRead(hull, host);
    }
    return 0;
}
