// Shared steps of the engine's fuzz targets: input bytes as a file the
// readers open by path, and the computing that follows a read.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "flotan/derived_values.h"
#include "flotan/equilibrium.h"
#include "flotan/integration.h"
#include "flotan/offsets.h"
#include "flotan/position.h"

namespace flotan::fuzz {

// The bytes in an in-memory file; its path for the readers, empty when it
// could not be made. The file lives as long as the object.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size)
    {
        fd_ = memfd_create("input", 0);
        if (fd_ < 0) return;
        size_t done = 0;
        while (done < size) {
            const ssize_t w = write(fd_, data + done, size - done);
            if (w <= 0) return;
            done += size_t(w);
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile()
    {
        if (fd_ >= 0) close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// What the program does after a hull is read: scaling, placement,
// integration, derived values and the equilibrium, at the position the
// settings hold.
inline void ComputeAfterRead(Hull& hull, FlotanHost& host)
{
    float factor = hull.ScaleFactor;
    if (!std::isfinite(factor) || factor == 0.0f) factor = 1.0f;
    Module1::ScaleOffsets(hull, factor);
    Module1::FindDeckEdgePoints(hull);
    Module1::TransformOffsets(hull, hull.Sink, hull.Trim, hull.Heel);
    Module1::ComputeHydrostatics(hull);
    Module1::ComputeCentroids(hull);
    Module1::SolveEquilibrium(hull, host);
}

} // namespace flotan::fuzz
