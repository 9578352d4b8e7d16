// STL files: the writer of mesh facets (binary and ASCII), the closure
// check of a binary file and the repair that pairs the edges of facets that
// do not quite meet and averages their shared corners.
//
// Binary files are read and written field by field, little-endian, and a
// file counts as binary exactly when its size is 84 + 50n with n the count
// at offset 80; the size is checked before anything is allocated.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "kxkernel/error_codes.h"
#include "kxkernel/mesh.h"
#include "math/small_vectors.h"
#include "mesh/mesh_internal.h"
#include "mesh/stl_internal.h"
#include "base/replacing_file.h"

using namespace kxmesh;

namespace {

constexpr size_t kHeaderSize = 80;
constexpr size_t kRecordSize = 50;

// Built from single bytes, so neither the byte order nor the alignment of the host matters. The
// casts come before the shifts, since a byte promoted to int could overflow when shifted by 24.
uint32_t getU32(const unsigned char *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
float getF32(const unsigned char *p) {
    const uint32_t u = getU32(p);
    // Copying the bits avoids reading a float through a pointer of another type.
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
void putU32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back((char)(v >> (8 * i) & 0xff));
}
void putF32(std::string &out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    putU32(out, u);
}

// "%f": six decimals, whatever the process locale.
void appendFixed(std::string &out, double v) {
    // Large enough for any finite double: the largest has 309 digits before the point, which with
    // a sign, the point and six decimals makes 317 characters.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    out.append(buf, r.ptr);
}

bool writeAll(FILE *f, const std::string &s) {
    return f && std::fwrite(s.data(), 1, s.size(), f) == s.size();
}

// Reads a whole stream from its start; false when it cannot be sized or read.
int readStream(FILE *f, std::vector<unsigned char> &buf) {
    if (!f) return KX_ERR_OPEN_FILE;
    struct stat st {};
    const int fd = ::fileno(f);
    // The buffer length comes from st_size, which says nothing useful for a pipe or a device, so
    // only regular files pass.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return KX_ERR_OPEN_FILE;
    if (std::fseek(f, 0, SEEK_SET) != 0) return KX_ERR_OPEN_FILE;
    buf.resize((size_t)st.st_size);
    if (!buf.empty() && std::fread(buf.data(), 1, buf.size(), f) != buf.size())
        return KX_ERR_UNEXPECTED_END_OF_FILE;
    return 0;
}

int readPath(const char *path, std::vector<unsigned char> &buf) {
    if (!path) return KX_ERR_OPEN_FILE;
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the test for a regular
    // file can only come afterwards, on the open descriptor.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return KX_ERR_OPEN_FILE;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return KX_ERR_OPEN_FILE;
    }
    buf.resize((size_t)st.st_size);
    size_t got = 0;
    while (got < buf.size()) {
        const ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
        // A read cut short by a signal is repeated, and a short read just goes round again. End of
        // file or a real error leaves got below the size, which the return reports.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += (size_t)r;
    }
    ::close(fd);
    return got == buf.size() ? 0 : KX_ERR_UNEXPECTED_END_OF_FILE;
}

} // namespace

namespace kxmesh {

// On a number that is not finite, out is left partly filled, so callers must not use it after an
// error.
int parseBinarySTL(const unsigned char *data, size_t size, StlFacets &out, bool needNormals) {
    if (size < kHeaderSize + 4) return KX_ERR_INVALID_INPUT;
    const uint64_t n = getU32(data + kHeaderSize);
    // The sum is made in 64 bits because 50n outgrows 32 bits from about 86 million facets. A
    // count of 2 requires exactly 84 + 100 = 184 bytes, and the match keeps the record reads below
    // within data.
    if ((uint64_t)size != kHeaderSize + 4 + kRecordSize * n) return KX_ERR_INVALID_INPUT;
    std::memcpy(out.header, data, kHeaderSize);
    out.normals.assign(needNormals ? 3 * n : 0, 0.0f);
    out.vertices.resize(9 * n);
    const unsigned char *p = data + kHeaderSize + 4;
    for (uint64_t k = 0; k < n; ++k, p += kRecordSize) {
        // Normals that are not asked for are not checked either, so a file with a bad normal can
        // still be repaired.
        for (int i = 0; i < 3 && needNormals; ++i)
            if (!std::isfinite(out.normals[3 * k + i] = getF32(p + 4 * i))) return KX_ERR_BAD_REAL_NUMBER;
        // In a record the normal takes bytes 0 to 11 and the corners bytes 12 to 47; the last two
        // bytes are skipped.
        for (int i = 0; i < 9; ++i)
            if (!std::isfinite(out.vertices[9 * k + i] = getF32(p + 12 + 4 * i)))
                return KX_ERR_BAD_REAL_NUMBER;
    }
    return 0;
}

namespace {

// One facet's share of the check: its area and its volume terms.
inline void addFacet(const float N[3], const float v[9], double vol[3], double &total) {
    const double v0[3] = {v[0], v[1], v[2]}, v1[3] = {v[3], v[4], v[5]}, v2[3] = {v[6], v[7], v[8]};
    const double e1[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const double e2[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    double c[3];
    kxm::cross3(e1, e2, c);
    const double A = std::sqrt(kxm::dot3(c, c)) / 2;
    const double Nd[3] = {N[0], N[1], N[2]};
    // The corner order decides which way the facet faces. A stored normal (0,0,-1) on corners that
    // turn anticlockwise seen from above gets sign -1 and counts as (0,0,1).
    const double sign = kxm::dot3(Nd, c) >= 0 ? 1.0 : -1.0;
    total += A;
    // By the divergence theorem, area times normal component times centroid coordinate, summed
    // over a closed surface, gives its volume once for each axis. The triangle (0,0,3), (1,0,3),
    // (0,1,3) with normal (0,0,1) adds 0.5 * 1 * 3 = 1.5 to the z term and nothing to the others.
    for (int i = 0; i < 3; ++i)
        vol[i] += A * sign * Nd[i] * ((v0[i] + v1[i] + v2[i]) / 3);
}

// A closed surface gives the same volume on all three axes, so their spread measures how open it
// is.
double leakOf(const double vol[3], double total, double volumes[3], double *area) {
    if (volumes)
        for (int i = 0; i < 3; ++i)
            volumes[i] = vol[i];
    if (area) *area = total;
    // An empty file, or one of zero area, encloses nothing and leaks nothing.
    if (!(total > 0)) return 0.0;
    const double hi = std::max(vol[0], std::max(vol[1], vol[2]));
    const double lo = std::min(vol[0], std::min(vol[1], vol[2]));
    // Area to the power 1.5 has the dimension of a volume, which makes the result independent of
    // the unit: volumes 1, 1 and 0.94 with area 6 give 0.06 / 14.7, about 0.004.
    return (hi - lo) / std::pow(total, 1.5);
}

} // namespace

// The check straight from the file's bytes, in one pass and with the
// parser's checks (size, finite numbers): nothing is copied.
int checkBinarySTL(const unsigned char *data, size_t size, double volumes[3], double *area, double *leak) {
    // The count at offset 80 may be read only once its four bytes are known to be there.
    if (size < kHeaderSize + 4) return KX_ERR_INVALID_INPUT;
    const uint64_t n = getU32(data + kHeaderSize);
    if ((uint64_t)size != kHeaderSize + 4 + kRecordSize * n) return KX_ERR_INVALID_INPUT;
    double vol[3] = {0, 0, 0}, total = 0;
    const unsigned char *p = data + kHeaderSize + 4;
    for (uint64_t k = 0; k < n; ++k, p += kRecordSize) {
        float f[12];
        for (int i = 0; i < 12; ++i)
            if (!std::isfinite(f[i] = getF32(p + 4 * i))) return KX_ERR_BAD_REAL_NUMBER;
        // f holds the normal in its first three places and the corners in the other nine.
        addFacet(f, f + 3, vol, total);
    }
    // Called even when leak is null, since it also fills volumes and area. After an error none of
    // the three has been written.
    const double l = leakOf(vol, total, volumes, area);
    if (leak) *leak = l;
    return 0;
}

// Needs facets parsed with needNormals; without it the normals are empty and must not be indexed.
double checkFacets(const StlFacets &s, double volumes[3], double *area) {
    double vol[3] = {0, 0, 0}, total = 0;
    const size_t n = s.count();
    for (size_t k = 0; k < n; ++k)
        addFacet(&s.normals[3 * k], &s.vertices[9 * k], vol, total);
    return leakOf(vol, total, volumes, area);
}

// The header of a binary file: the text without its leading "solid ",
// which readers take for the first word of an ASCII file.
std::string binaryHeader() {
    std::string h = std::string(KX_STL_HEADER_TEXT).substr(6);
    // Pads or cuts to exactly 80 bytes, because the count has to follow at offset 80.
    h.resize(kHeaderSize, ' ');
    return h;
}

void appendBinaryFacet(std::string &out, const double n[3], const double v[9]) {
    for (int i = 0; i < 3; ++i)
        putF32(out, (float)n[i]);
    for (int i = 0; i < 9; ++i)
        putF32(out, (float)v[i]);
    // Twelve floats make 48 bytes; these two zeros fill the attribute field and bring the record
    // to 50.
    out.push_back(0);
    out.push_back(0);
}

// Coordinates get six decimals here, so corners less than a millionth apart can become equal in
// the text.
void appendAsciiFacet(std::string &out, const double n[3], const double v[9]) {
    out += "facet normal ";
    for (int i = 0; i < 3; ++i) {
        appendFixed(out, n[i]);
        out += i < 2 ? " " : "\n";
    }
    out += "outer loop\n";
    for (int c = 0; c < 3; ++c) {
        out += "vertex ";
        for (int i = 0; i < 3; ++i) {
            appendFixed(out, v[3 * c + i]);
            out += i < 2 ? " " : "\n";
        }
    }
    out += "endloop\nendfacet\n";
}

// Keeps the header of the input but computes the normals anew, since moved corners tilt their
// facets. A facet without area stays in the file with a zero normal, so the count is still n.
std::string repairedFile(const StlFacets &s) {
    std::string out(reinterpret_cast<const char *>(s.header), kHeaderSize);
    const size_t n = s.count();
    out.reserve(kHeaderSize + 4 + kRecordSize * n);
    putU32(out, (uint32_t)n);
    for (size_t k = 0; k < n; ++k) {
        double v[9];
        for (int i = 0; i < 9; ++i)
            v[i] = s.vertices[9 * k + i];
        const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
        const double b[3] = {v[6] - v[3], v[7] - v[4], v[8] - v[5]};
        double c[3];
        kxm::cross3(a, b, c);
        const double len = std::sqrt(kxm::dot3(c, c));
        const double nrm[3] = {len > 0 ? c[0] / len : 0, len > 0 ? c[1] / len : 0, len > 0 ? c[2] / len : 0};
        appendBinaryFacet(out, nrm, v);
    }
    return out;
}

} // namespace kxmesh

// Facets are numbered from 1. The stream stays open for the caller, and written stays 0 on any
// failure.
KXAPI int kx_WriteTriMeshSTL(const TriMeshData *m, FILE *stl, int ascii, double tol, int *written) {
    if (written) *written = 0;
    if (!m || !stl) return KX_ERR_OPEN_FILE;
    const int nt = rows(&m->tri);
    std::string body;
    int count = 0;
    for (int f = 1; f <= nt; ++f) {
        const bool flip = rows(&m->orient) >= f && I1(&m->orient, f) == 1;
        // An orient value of 1 swaps the last two corners, which also turns the normal computed
        // from them. A facet without an orient entry keeps its order.
        const int order[3] = {0, flip ? 2 : 1, flip ? 1 : 2};
        double v[9];
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 3; ++i)
                v[3 * c + i] = node(m, corner(m, f, order[c]))[i];
        const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
        const double b[3] = {v[6] - v[3], v[7] - v[4], v[8] - v[5]};
        double n[3];
        kxm::cross3(a, b, n);
        const double len = std::sqrt(kxm::dot3(n, n));
        // len is twice the facet's area: legs 1 and 2 at a right angle give 2. The negated test
        // also drops a NaN length, and the test for 0 prevents a division by zero when tol is 0 or
        // less.
        if (!(len >= tol) || len == 0.0) continue;
        for (double &x : n)
            x = x / len + 0.0; // no negative zero in the text
        ascii ? appendAsciiFacet(body, n, v) : appendBinaryFacet(body, n, v);
        ++count;
    }
    // The head is made after the body because the binary count covers only the facets that were
    // kept.
    std::string head;
    if (ascii) {
        head = std::string(KX_STL_HEADER_TEXT) + "\n";
        body += "endsolid\n";
    } else {
        head = binaryHeader();
        putU32(head, (uint32_t)count);
    }
    // Flushing here makes a write error still held back by the stream's buffer show up in the
    // return code.
    if (!writeAll(stl, head) || !writeAll(stl, body) || std::fflush(stl) != 0) return KX_ERR_DISK_WRITE;
    if (written) *written = count;
    return 0;
}

// A leak is never negative, so -1.0 marks a file that could not be read or is not a valid binary
// STL. Reading begins at the start of the stream, wherever it stood.
KXAPI double kx_CheckSTL(FILE *stl, double volumes[3], double *area) {
    std::vector<unsigned char> buf;
    double leak = 0;
    if (readStream(stl, buf) || checkBinarySTL(buf.data(), buf.size(), volumes, area, &leak)) return -1.0;
    return leak;
}

KXAPI int kx_CheckSTLFile(const char *path, double volumes[3], double *area, double *leak) {
    std::vector<unsigned char> buf;
    int rc = readPath(path, buf);
    if (!rc) rc = checkBinarySTL(buf.data(), buf.size(), volumes, area, leak);
    return rc;
}

namespace {

int repairBuffer(const std::vector<unsigned char> &buf, std::string &out, int *total, int *repaired) {
    StlFacets s;
    // The stored normals are left out, as repairedFile computes its own.
    int rc = parseBinarySTL(buf.data(), buf.size(), s, false);
    if (rc) return rc;
    RepairReport report;
    try {
        repairFacets(s, report);
        out = repairedFile(s);
    } catch (const std::bad_alloc &) {
        std::printf("REPAIRSTL: Unable to allocate memory for %d facets!", int(s.count()));
        std::fflush(stdout);
        return KX_ERR_OUT_OF_MEMORY;
    }
    // Set only on success, so after a failure the callers' zeros remain.
    if (total) *total = report.totalVertices;
    if (repaired) *repaired = report.repairedVertices;
    return 0;
}

} // namespace

KXAPI int kx_RepairSTL(FILE *in, FILE *out, int *total, int *repaired) {
    if (total) *total = 0;
    if (repaired) *repaired = 0;
    std::vector<unsigned char> buf;
    int rc = readStream(in, buf);
    if (rc) return rc;
    if (!out) return KX_ERR_OPEN_FILE;
    struct stat si {
    }, so{};
    // Device and inode identify a file even when the two streams were opened under different
    // names.
    if (::fstat(::fileno(in), &si) == 0 && ::fstat(::fileno(out), &so) == 0 && si.st_dev == so.st_dev &&
        si.st_ino == so.st_ino)
        return KX_ERR_OPEN_FILE; // never write over the input
    std::string bytes;
    // The whole result is built in memory first, so a failed repair writes nothing to out.
    if ((rc = repairBuffer(buf, bytes, total, repaired))) return rc;
    if (!writeAll(out, bytes) || std::fflush(out) != 0) return KX_ERR_DISK_WRITE;
    return 0;
}

KXAPI int kx_RepairSTLFile(const char *in_path, const char *out_path, int *total, int *repaired) {
    if (total) *total = 0;
    if (repaired) *repaired = 0;
    if (!out_path || !*out_path) return KX_ERR_OPEN_FILE;
    std::vector<unsigned char> buf;
    int rc = readPath(in_path, buf);
    if (rc) return rc;
    struct stat si {
    }, so{};
    // An output that does not exist yet makes the second stat fail, which lets the repair go on.
    // As stat follows symbolic links, a link to the input is refused as well.
    if (::stat(in_path, &si) == 0 && ::stat(out_path, &so) == 0 && si.st_dev == so.st_dev &&
        si.st_ino == so.st_ino)
        return KX_ERR_OPEN_FILE;
    std::string bytes;
    if ((rc = repairBuffer(buf, bytes, total, repaired))) return rc;
    // Written beside the target and renamed into place.
    kxb::ReplacingFile out(out_path);
    FILE *f = out.open();
    if (!f) return KX_ERR_OPEN_FILE;
    // commit is reached only after a complete write, so a short write never asks for the target to
    // be replaced.
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || !out.commit()) return KX_ERR_DISK_WRITE;
    return 0;
}
