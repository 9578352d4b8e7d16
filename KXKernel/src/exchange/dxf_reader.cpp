// The DXF reader's input layer: the group reader of ASCII and binary DXF, the
// entity record with its per-type defaults, colour matching and the reading
// of the file itself.
#include "exchange/dxf_reader.h"
#include "modelfile/decimal_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kxi {

namespace {

const char kSentinel[] = "AutoCAD Binary DXF";
constexpr size_t kSentinelLength = 22; // the text, CR LF, SUB and a zero

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Integer at the start of a line ("%d"): leading blanks and a sign allowed,
// trailing text ignored. Values beyond int are clamped.
bool scanInt(const char *s, size_t n, int &v) {
    size_t i = 0;
    while (i < n && isBlank(s[i]))
        ++i;
    if (i < n && s[i] == '+') ++i;
    long long x = 0;
    auto r = std::from_chars(s + i, s + n, x);
    if (r.ec == std::errc::result_out_of_range) {
        x = (i < n && s[i] == '-') ? INT32_MIN : INT32_MAX;
    } else if (r.ec != std::errc()) {
        return false;
    }
    v = int(std::clamp<long long>(x, INT32_MIN, INT32_MAX));
    return true;
}

// Real at the start of a line ("%lf"); a value that is not finite does not
// scan.
bool scanReal(const char *s, size_t n, double &v) {
    size_t i = 0;
    while (i < n && isBlank(s[i]))
        ++i;
    if (i < n && s[i] == '+') ++i;
    if (kxi::readPlainDecimal(s + i, s + n, v)) return true;
    auto r = std::from_chars(s + i, s + n, v, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    return true;
}

// Value classes of the group codes.
enum Kind { Text, Real, Int16, Int32, Int64, Int8, Chunk, Skip, Bad };

Kind asciiKind(int c) {
    if (c < 0) return Bad;
    if (c <= 9) return Text;
    if (c <= 59) return Real;
    if (c <= 99) return Int32;
    if (c <= 139) return Skip;
    if (c <= 147) return Real;
    if (c <= 169) return Skip;
    if (c <= 178) return Int32;
    if (c <= 209) return Skip;
    if (c <= 239) return Real;
    if (c <= 998) return Skip;
    if (c == 999) return Skip; // comment
    if (c <= 1009) return Text;
    if (c <= 1059) return Real;
    if (c <= 1079) return Int32;
    return Skip;
}

// Value sizes of binary files, by the published table of group codes.
Kind binaryKind(int c) {
    if (c < 0) return Bad;
    if (c <= 9) return Text;
    if (c <= 59) return Real;
    if (c <= 79) return Int16;
    if (c <= 89) return Bad;
    if (c <= 99) return Int32;
    if (c <= 109) return Text;
    if (c <= 149) return Real;
    if (c <= 159) return Bad;
    if (c <= 169) return Int64;
    if (c <= 179) return Int16;
    if (c <= 209) return Bad;
    if (c <= 239) return Real;
    if (c <= 269) return Bad;
    if (c <= 279) return Int16;
    if (c <= 289) return Int16; // "8-bit" values, written in two bytes
    if (c <= 299) return Int8;  // booleans
    if (c <= 309) return Text;
    if (c <= 319) return Chunk;
    if (c <= 369) return Text;
    if (c <= 389) return Int16;
    if (c <= 399) return Text;
    if (c <= 409) return Int16;
    if (c <= 419) return Text;
    if (c <= 429) return Int32;
    if (c <= 439) return Text;
    if (c <= 459) return Int32;
    if (c <= 469) return Real;
    if (c <= 481) return Text;
    if (c == 999) return Text;
    if (c == 1004) return Chunk;
    if (c >= 1000 && c <= 1009) return Text;
    if (c >= 1010 && c <= 1059) return Real;
    if (c >= 1060 && c <= 1070) return Int16;
    if (c == 1071) return Int32;
    return Bad;
}

void setText(DxfGroup &g, const char *s, size_t n) { g.text.assign(s, std::min(n, kDxfTextMax)); }

// The first LF or CR from p on, or e. Eight bytes at a time: a byte equal
// to c makes x ^ c a zero byte, and (v - 0x01..) & ~v & 0x80.. marks the
// lowest zero byte of v exactly (only bytes above it can be marked
// falsely), which is the one taken.
const char *lineEnd(const char *p, const char *e) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    constexpr uint64_t kLF = kOnes * '\n', kCR = kOnes * '\r';
    while (std::endian::native == std::endian::little && e - p >= 8) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        const uint64_t a = x ^ kLF, b = x ^ kCR;
        const uint64_t hit = ((a - kOnes) & ~a & kHigh) | ((b - kOnes) & ~b & kHigh);
        if (hit) return p + (__builtin_ctzll(hit) >> 3);
        p += 8;
    }
    while (p < e && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

} // namespace

DxfInput::DxfInput(const char *data, size_t size) : p_(data), end_(data + size) {
    if (size >= kSentinelLength && std::memcmp(data, kSentinel, sizeof kSentinel - 1) == 0) {
        binary_ = true;
        p_ = data + kSentinelLength;
        // Files of later versions write every code in two bytes: the first
        // group (0 SECTION) then starts with two zero bytes.
        wideCodes_ = end_ - p_ >= 2 && p_[0] == 0 && p_[1] == 0;
    }
}

// The next line, without its line end (LF, CR LF or CR); a last line
// without a line end is a line too.
bool DxfInput::nextLine(const char *&s, size_t &n) {
    if (p_ >= end_) return false;
    s = p_;
    const char *q = lineEnd(p_, end_);
    n = size_t(q - p_);
    if (q < end_ && *q == '\r') {
        ++q;
        if (q < end_ && *q == '\n') ++q;
    } else if (q < end_) {
        ++q;
    }
    p_ = q;
    return true;
}

int DxfInput::readGroup(DxfGroup &g, int &error) {
    return binary_ ? readBinary(g, error) : readAscii(g, error);
}

int DxfInput::readAscii(DxfGroup &g, int &error) {
    const char *s;
    size_t n;
    if (!nextLine(s, n)) return 0;
    int code = 0;
    const char *v;
    size_t vn;
    // Most codes are a few digits, perhaps after blanks.
    size_t i = 0;
    while (i < n && isBlank(s[i]))
        ++i;
    bool plain = i < n && n - i <= 9;
    for (size_t k = i; plain && k < n; ++k) {
        plain = s[k] >= '0' && s[k] <= '9';
        code = code * 10 + (s[k] - '0');
    }
    if (!plain && !scanInt(s, n, code)) code = -1;
    if (code < 0 || !nextLine(v, vn)) {
        error = 1;
        badValue_ = badValue_ || code < 0;
        return 0;
    }
    g.code = code;
    switch (asciiKind(code)) {
    case Text:
        setText(g, v, vn);
        break;
    case Real:
        if (!scanReal(v, vn, g.rval)) {
            error = 1;
            badValue_ = true;
            return 0;
        }
        break;
    case Int32:
        if (!scanInt(v, vn, g.ival)) {
            error = 1;
            badValue_ = true;
            return 0;
        }
        break;
    default:
        break;
    }
    return 1;
}

int DxfInput::readBinary(DxfGroup &g, int &error) {
    if (p_ >= end_) return 0;
    auto need = [&](size_t k) {
        if (size_t(end_ - p_) < k) {
            error = 1;
            return false;
        }
        return true;
    };
    int code;
    if (wideCodes_) {
        if (!need(2)) return 0;
        code = uint8_t(p_[0]) | (uint8_t(p_[1]) << 8);
        p_ += 2;
    } else {
        code = uint8_t(*p_++);
        if (code == 255) { // a two-byte code follows
            if (!need(2)) return 0;
            code = uint8_t(p_[0]) | (uint8_t(p_[1]) << 8);
            p_ += 2;
        }
    }
    g.code = code;
    switch (binaryKind(code)) {
    case Text: {
        const void *z = std::memchr(p_, 0, size_t(end_ - p_));
        if (!z) {
            error = 1;
            return 0;
        }
        const size_t n = size_t(static_cast<const char *>(z) - p_);
        setText(g, p_, n);
        p_ += n + 1;
        return 1;
    }
    case Real: {
        if (!need(8)) return 0;
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = (bits << 8) | uint8_t(p_[i]);
        p_ += 8;
        std::memcpy(&g.rval, &bits, 8);
        if (!std::isfinite(g.rval)) {
            error = 1;
            badValue_ = true;
            return 0;
        }
        return 1;
    }
    case Int8:
        if (!need(1)) return 0;
        g.ival = int(int8_t(*p_++));
        return 1;
    case Int16:
        if (!need(2)) return 0;
        g.ival = int(int16_t(uint16_t(uint8_t(p_[0]) | (uint8_t(p_[1]) << 8))));
        p_ += 2;
        return 1;
    case Int32: {
        if (!need(4)) return 0;
        uint32_t u = 0;
        for (int i = 3; i >= 0; --i)
            u = (u << 8) | uint8_t(p_[i]);
        p_ += 4;
        g.ival = int32_t(u);
        return 1;
    }
    case Int64: {
        if (!need(8)) return 0;
        uint64_t u = 0;
        for (int i = 7; i >= 0; --i)
            u = (u << 8) | uint8_t(p_[i]);
        p_ += 8;
        g.ival = int(std::clamp<int64_t>(int64_t(u), INT32_MIN, INT32_MAX));
        return 1;
    }
    case Chunk: {
        if (!need(1)) return 0;
        const size_t n = uint8_t(*p_++);
        if (!need(n)) return 0;
        p_ += n;
        return 1;
    }
    default:
        error = 1;
        badValue_ = true;
        return 0;
    }
}

int readDxfEntity(DxfInput &in, DxfGroup &g, DxfEntity &e, int &error, DxfReadState &st) {
    if (g.code != 0) {
        error = 1;
        return 0;
    }
    if (g.text == "ENDSEC") return 0;
    e.type = g.text;
    // Every slot starts from the DXF default, so that a group left out takes
    // its default, never the value of the entity before: the slots the
    // entity before set go back to zero, then the type's defaults are set.
    for (uint64_t m = e.realSet; m; m &= m - 1)
        e.real[__builtin_ctzll(m)] = 0.0;
    for (int w = 0; w < 2; ++w)
        for (uint64_t m = e.integerSet[w]; m; m &= m - 1)
            e.integer[w * 64 + __builtin_ctzll(m)] = 0;
    e.realSet = 0;
    e.integerSet[0] = e.integerSet[1] = 0;
    auto setReal = [&e](int c, double v) {
        e.real[c] = v;
        e.realSet |= uint64_t(1) << c;
    };
    auto setInteger = [&e](int c, int v) {
        e.integer[c] = v;
        e.integerSet[c >> 6] |= uint64_t(1) << (c & 63);
    };
    e.extrusion[0] = e.extrusion[1] = e.extrusion[2] = 0.0;
    for (auto &t : e.text)
        t.clear();
    bool listMode = false, lwMode = false;
    const std::string &t = e.type;
    if (t == "TEXT") {
        setReal(41, 1);
    } else if (t == "SHAPE") {
        setReal(40, 1);
    } else if (t == "INSERT") {
        setReal(41, 1);
        setReal(42, 1);
        setReal(43, 1);
        setInteger(70, 1);
        setInteger(71, 1);
    } else if (t == "ATTDEF" || t == "ATTRIB") {
        setReal(41, 1);
    } else if (t == "POLYLINE") {
        setInteger(70, 8);
    } else if (t == "VERTEX") {
        setReal(40, st.polyWidth[0]);
        setReal(41, st.polyWidth[1]);
        setInteger(70, 32);
    } else if (t == "SPLINE") {
        setInteger(71, 3);
        listMode = true;
    } else if (t == "LWPOLYLINE") {
        lwMode = true;
    }
    if (listMode || lwMode) {
        e.knots.clear();
        e.weights.clear();
        e.x.clear();
        e.y.clear();
        e.z.clear();
    }
    for (;;) {
        if (!in.readGroup(g, error)) {
            // The end of the file inside an entity is an error too; the
            // entity read so far still counts.
            error = 1;
            break;
        }
        const int c = g.code;
        if (c == 0) break;
        if (c >= 1 && c <= 9) {
            e.text[c] = g.text.substr(0, 80);
        } else if (c >= 10 && c <= 59) {
            setReal(c, g.rval);
            if (listMode) {
                switch (c) {
                case 10:
                    e.x.push_back(g.rval);
                    break;
                case 20:
                    e.y.push_back(g.rval);
                    break;
                case 30:
                    e.z.push_back(g.rval);
                    break;
                case 40:
                    e.knots.push_back(g.rval);
                    break;
                case 41:
                    e.weights.push_back(g.rval);
                    break;
                default:
                    break;
                }
            } else if (lwMode) {
                if (c == 10) e.x.push_back(g.rval);
                if (c == 20) e.y.push_back(g.rval);
            }
        } else if (c >= 210 && c <= 239) {
            e.extrusion[(c - 210) / 10] = g.rval;
        } else if (c >= 60 && c <= 99) {
            setInteger(c, g.ival);
            if (c == 62) st.colour = dxfColourToModelColour(g.ival);
        }
    }
    // The extrusion direction is a direction: taken as a unit vector, as the
    // format defines it, whatever length the file gives.
    const double len = std::sqrt(e.extrusion[0] * e.extrusion[0] + e.extrusion[1] * e.extrusion[1] +
                                 e.extrusion[2] * e.extrusion[2]);
    if (len > 0 && std::isfinite(len))
        for (double &v : e.extrusion)
            v /= len;
    if (t == "POLYLINE") {
        st.polyWidth[0] = e.real[40];
        st.polyWidth[1] = e.real[41];
    }
    return 1;
}

namespace {

const double kPalette[16][3] = {{0, 0, 0},          {0, 0, 0.67},    {0, 0.67, 0},    {0, 0.67, 0.67},
                                {0.67, 0, 0},       {0.67, 0, 0.67}, {0.67, 0.33, 0}, {0.67, 0.67, 0.67},
                                {0.33, 0.33, 0.33}, {0.33, 0.33, 1}, {0, 1, 0},       {0, 1, 1},
                                {1, 0.33, 0.33},    {1, 0.33, 1},    {1, 1, 0},       {1, 1, 1}};

double pos(double x) { return x > 0 ? x : 0; }

void dxfColourToRgb(int n, double rgb[3]) {
    static const double basic[8][3] = {{0.5, 0.5, 0.5}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 1, 1},       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (n < 0 || n > 255) return;
    if (n <= 7) {
        std::copy(basic[n], basic[n] + 3, rgb);
    } else if (n == 8 || n == 9) {
        rgb[0] = rgb[1] = rgb[2] = n == 8 ? 0.33 : 0.67;
    } else if (n >= 250) {
        rgb[0] = rgb[1] = rgb[2] = (n - 249) / 6.0;
    } else {
        const double d = (n - 10) / 40.0;
        double r = 1 - pos(d - 1) + pos(d - 2) + pos(d - 4) - pos(d - 5);
        double g = d - pos(d - 1) - pos(d - 3) + pos(d - 4);
        double b = pos(d - 2) - pos(d - 3) - pos(d - 5);
        const int k = (n % 10) / 2;
        const double m = 1 - 0.2 * k;
        if (n % 2) {
            r = (r + 1) / 2;
            g = (g + 1) / 2;
            b = (b + 1) / 2;
        }
        rgb[0] = r * m;
        rgb[1] = g * m;
        rgb[2] = b * m;
    }
}

} // namespace

int dxfColourToModelColour(int n) {
    double rgb[3];
    dxfColourToRgb(n, rgb);
    int best = 0;
    double bestD = HUGE_VAL;
    for (int i = 0; i < 16; ++i) {
        double d = 0;
        for (int c = 0; c < 3; ++c)
            d += (rgb[c] - kPalette[i][c]) * (rgb[c] - kPalette[i][c]);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int readRegularFile(const char *path, std::vector<char> &out) {
    out.clear();
    if (!path) return 3;
    // Without blocking, so that a FIFO or a device named by mistake cannot
    // hang the import; anything but a regular file is refused.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 3;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kDxfFileMax) {
        ::close(fd);
        return 3;
    }
    try {
        out.resize(size_t(st.st_size));
    } catch (...) {
        ::close(fd);
        return 3;
    }
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    out.resize(got); // a file that shrank while read is read as it was
    ::close(fd);
    return 0;
}

} // namespace kxi
