// Older model text (format versions below 1.0): blank-separated records of
// type name, object name, display settings and arguments, no header
// statements and no forward references. Also the first-line check that
// tells the two generations of model files apart.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kxkernel/access.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "kxkernel/value_rules.h"
#include "modelfile/file_access.h"
#include "modelfile/model_reader_internal.h"

namespace {

constexpr size_t kMaxLine = 8191;
constexpr size_t kMaxRecord = 8188;

// Reads lines ended by LF, CR or CR LF; a line longer than kMaxLine is
// reported as such (and read on to its end).
class LineReader {
public:
    explicit LineReader(FILE *f) : f_(f) {}
    // 1 a line, 0 end of file, -1 read error.
    int next(std::string &line, bool &tooLong) {
        line.clear();
        tooLong = false;
        int c = get();
        if (c == EOF) return err_ ? -1 : 0;
        while (c != EOF && c != '\n' && c != '\r') {
            if (line.size() < kMaxLine)
                line.push_back(char(c));
            else
                tooLong = true;
            c = get();
        }
        if (c == '\r') {
            const int d = get();
            if (d != '\n' && d != EOF) unget_ = d;
        }
        ++count;
        return err_ ? -1 : 1;
    }
    int count = 0;

private:
    int get() {
        if (unget_ >= 0) {
            const int c = unget_;
            unget_ = -1;
            return c;
        }
        if (pos_ == len_) {
            len_ = std::fread(buf_, 1, sizeof buf_, f_);
            pos_ = 0;
            if (len_ == 0) {
                if (std::ferror(f_)) err_ = true;
                return EOF;
            }
        }
        return static_cast<unsigned char>(buf_[pos_++]);
    }
    FILE *f_;
    char buf_[8192];
    size_t pos_ = 0, len_ = 0;
    int unget_ = -1;
    bool err_ = false;
};

std::vector<std::string> words(const std::string &s) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t')
            ++j;
        if (j > i) w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

bool parseFloatPrefix(const std::string &s, float &v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr != s.data();
}

// A plain decimal number: "nan" and "inf", which the conversion also takes,
// are no numbers of this text and could not be written back.
bool parseDouble(const std::string &s, double &v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

bool parseInt(const std::string &s, int &v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The first-line check of both readers: 0, 23 or 27.
int checkHeader(const std::string &line, bool current, double *version) {
    const std::vector<std::string> w = words(line);
    float v = 0;
    if (w.size() < 2 || !parseFloatPrefix(w[1], v)) return KX_ERR_BAD_HEADER_STATEMENT;
    if (v < 1.0f && w[0] != "Version" && w[0] != "Vesmar") return KX_ERR_BAD_HEADER_STATEMENT;
    const bool inRange = current ? (v >= 1.0f && v <= 1.99f) : (v >= 0.0f && v <= 0.99f);
    if (!inRange) return KX_ERR_LATER_LANGUAGE_VERSION;
    if (version) *version = v;
    return 0;
}

bool startsNoCase(const std::string &s, const char *prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((s[i] | 0x20) != (prefix[i] | 0x20)) return false;
    return true;
}

bool typeIn(int type, std::initializer_list<int> types) {
    for (int t : types)
        if (type == t) return true;
    return false;
}

// Tokens of a record: blank-separated, with a leading '{' and trailing '}'
// or ';' split off as tokens of their own.
std::vector<std::string> recordTokens(const std::string &text) {
    std::vector<std::string> out;
    for (std::string w : words(text)) {
        while (w.size() > 1 && w[0] == '{') {
            out.push_back("{");
            w.erase(0, 1);
        }
        std::vector<std::string> tail;
        while (w.size() > 1 && (w.back() == '}' || w.back() == ';')) {
            tail.push_back(std::string(1, w.back()));
            w.pop_back();
        }
        out.push_back(w);
        out.insert(out.end(), tail.rbegin(), tail.rend());
    }
    return out;
}

// One record of an older model file as it is read: its tokens, the lists
// the object is built from, and the first error met.
struct LegacyRecord {
    std::vector<std::string> tok;
    std::string typeName, name;
    int type = -1;
    int err = 0, errToken = 0;
    const char *detail = nullptr;
    SDAI ints{0, nullptr};
    SDARS sups{0, 0, 0, nullptr};
    SDAS strs{0, nullptr};
    std::vector<int32_t> sizes;
    int colour = 0, vis = 1;
    size_t at = 2; // the next token
    int supportsRead = 0;

    void fail(int code, int token, const char *t3) {
        if (!err) {
            err = code;
            errToken = token;
            detail = t3;
        }
    }
};

struct LegacyReader {
    kx_MODEL model = nullptr;
    int line = 0;
    bool badNames = false;
    std::vector<kx_OBJ> surfaces; // visible surfaces built without error
    BBox box{};

    void report(int code, const std::string &name, const std::string &type, const char *t3,
                const std::string &text, int token) {
        KXReadReport rep{0, model, code, line, name.c_str(), type.c_str(), t3, text.c_str(), token};
        kxi::invokeCallback(KXCB_READ_REPORT, &rep);
    }

    void record(const std::string &text);

private:
    void readHead(LegacyRecord &r, const std::string &text, size_t nul);
    void readDisplay(LegacyRecord &r);
    bool readField(LegacyRecord &r, char c, bool inList);
    void readFields(LegacyRecord &r);
    void build(LegacyRecord &r, const std::string &text, size_t nul);
};

// The record's type and name; a NUL byte would cut the record's text, so it
// is refused (and the record kept byte for byte for writing back).
void LegacyReader::readHead(LegacyRecord &r, const std::string &text, size_t nul) {
    r.tok = recordTokens(text);
    if (!r.tok.empty() && r.tok.back() == ";") r.tok.pop_back();
    r.typeName = r.tok.empty() ? std::string() : r.tok[0];
    r.name = r.tok.size() > 1 ? r.tok[1] : std::string();
    r.type = kx_GetTypeNo(r.typeName.c_str());
    if (nul != std::string::npos) r.fail(KX_ERR_INVALID_INPUT, 0, nullptr);
    if (r.type < 0 || !kx_IsSupportedType(r.type)) r.fail(KX_ERR_UNKNOWN_ENTITY, 0, nullptr);
    if (r.name.empty()) r.fail(KX_ERR_NAME_MISSING, 1, nullptr);
    const int nameRc = kx_ValidForObjectName(r.name.c_str());
    if (nameRc == KX_ERR_NAME_BAD_CHARACTER)
        badNames = true;
    else if (nameRc)
        r.fail(nameRc, 1, "name");
}

// Colour and visibility of the types that are drawn; the blend surfaces'
// two relabel supports, absent from older files, become defaults.
void LegacyReader::readDisplay(LegacyRecord &r) {
    std::vector<std::string> &tok = r.tok;
    const int type = r.type;
    if (typeIn(type, {KX_TYPE_BLENDSURF, KX_TYPE_BLENDCTR})) {
        const size_t pos = type == KX_TYPE_BLENDSURF ? 9 : 11;
        if (tok.size() > pos && tok[pos] == "{") tok.insert(tok.begin() + long(pos), 2, std::string("*"));
    }
    const bool display =
        !typeIn(type, {KX_TYPE_OBJECTLIST, KX_TYPE_KNOTLIST, KX_TYPE_KNOTLIST2, KX_TYPE_SOLVESET,
                       KX_TYPE_RELABEL, KX_TYPE_EXPRELABEL, KX_TYPE_BGRAPH, KX_TYPE_POLYGRAPH});
    if (display) {
        if (tok.size() < 4 || !parseInt(tok[2], r.colour))
            r.fail(KX_ERR_INCOMPLETE_DATA, 2, nullptr);
        else {
            // A colour index the current format cannot hold would be written
            // out and refused when the model is read again.
            if (r.colour < 0 || r.colour >= 256) r.fail(KX_ERR_BAD_COLOR_INDEX, 2, nullptr);
            parseInt(tok[3], r.vis);
            if (r.vis == 0)
                r.vis = -1;
            else if (!kx_IsValidVisibility(type, r.vis))
                r.vis = 1;
        }
        r.at = 4;
    }
}

// One field of the type's pattern letter c: a real, an integer, a text or a
// support named by its object.
bool LegacyReader::readField(LegacyRecord &r, char c, bool inList) {
    const std::vector<std::string> &tok = r.tok;
    const int type = r.type;
    size_t &at = r.at;
    SDAI &ints = r.ints;
    SDARS &sups = r.sups;
    SDAS &strs = r.strs;
    auto fail = [&r](int code, int token, const char *t3) { r.fail(code, token, t3); };
    if (at >= tok.size()) {
        fail(KX_ERR_INCOMPLETE_DATA, int(at), nullptr);
        return false;
    }
    const std::string &t = tok[at];
    if (!inList && t == "{") {
        fail(KX_ERR_EXCESS_DATA, int(at), nullptr);
        return false;
    }
    switch (c) {
    case 'd':
    case 'f':
    case 't': {
        double v = 0;
        if (!parseDouble(t, v)) {
            fail(KX_ERR_BAD_REAL_NUMBER, int(at), "real");
            return false;
        }
        kxr::must(kx_AppendRealToSDARS(&sups, v));
        break;
    }
    case 'T': {
        int v = 0;
        if (!parseInt(t, v) || !kx_IsValidKind(type, v)) {
            fail(KX_ERR_BAD_TYPE_INDEX, int(at), "kind");
            return false;
        }
        kxr::must(kx_AppendToSDAI(&ints, v));
        break;
    }
    case 'b': {
        int v = 0;
        if (!parseInt(t, v) || v < 0 || v > 255) {
            fail(KX_ERR_VALUE_NOT_0_TO_255, int(at), "byte");
            return false;
        }
        kxr::must(kx_AppendToSDAI(&ints, v));
        break;
    }
    case 'i': {
        int v = 0;
        if (!parseInt(t, v)) {
            fail(KX_ERR_BAD_INTEGER, int(at), "integer");
            return false;
        }
        kxr::must(kx_AppendToSDAI(&ints, v));
        break;
    }
    case 'g':
        kxr::must(kx_AppendToSDAS(&strs, t.c_str()));
        break;
    default: {
        kx_OBJ o = nullptr;
        if (t == "*") {
            if (!std::strchr("pcjJvkhFB", c)) {
                fail(KX_ERR_DEFAULT_NAME_MISUSED, int(at), t.c_str());
                return false;
            }
            o = kx_DEFAULTOBJECT;
        } else {
            o = kx_GetObjectFromName(model, t.c_str());
            if (!o) {
                fail(KX_ERR_UNDEFINED_SUPPORT, int(at), t.c_str());
                return false;
            }
            const char as = (c == 'j' || c == 'J') ? 'p' : c;
            if (!kx_CanServeAs(o, as, 0)) {
                fail(KX_ERR_WRONG_SUPPORT_CLASS, int(at), t.c_str());
                return false;
            }
        }
        kxr::must(kx_AppendSuppToSDARS(&sups, o));
        ++r.supportsRead;
        break;
    }
    }
    ++at;
    return true;
}

// The fields in the order of the type's pattern: division counts, fields,
// at most one list in braces; then the contours' surfaces.
void LegacyReader::readFields(LegacyRecord &r) {
    const std::vector<std::string> &tok = r.tok;
    const int type = r.type;
    size_t &at = r.at;
    const int &err = r.err;
    SDAI &ints = r.ints;
    SDARS &sups = r.sups;
    std::vector<int32_t> &sizes = r.sizes;
    const int &supportsRead = r.supportsRead;
    auto fail = [&r](int code, int token, const char *t3) { r.fail(code, token, t3); };
    auto one = [&](char c, bool inList) { return readField(r, c, inList); };
    char pat[32] = {0};
    kx_GetTypePattern(type, pat);
    std::string pattern = pat;
    const int cls = kx_GetTypeClass(type);
    const bool noRelabel = typeIn(type, {KX_TYPE_REVSURF, KX_TYPE_RULEDSURF, KX_TYPE_ALOFTSURF,
                                         KX_TYPE_BLOFTSURF, KX_TYPE_CLOFTSURF, KX_TYPE_FLOFTSURF,
                                         KX_TYPE_XLOFTSURF, KX_TYPE_BLISTER, KX_TYPE_FILLET});
    const bool contours = cls == KX_CLASS_CONTOURS;
    if (contours && pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, "(s)") == 0)
        pattern.resize(pattern.size() - 3);
    const bool mayEndEarly = typeIn(type, {KX_TYPE_RELCURVE, KX_TYPE_OFFSETCURV, KX_TYPE_RELSNAKE});
    bool listSeen = false;
    double product = 1.0;

    for (size_t i = 0; i < pattern.size() && !err; ++i) {
        const char c = pattern[i];
        if (cls == 2 && i == 0) {
            // One division count: the second division integer is 1.
            int d = 0;
            if (at >= tok.size() || !parseInt(tok[at], d)) {
                fail(at >= tok.size() ? KX_ERR_INCOMPLETE_DATA : KX_ERR_BAD_INTEGER, int(at), "integer");
                break;
            }
            // The counts the current model text can carry back: a saved
            // model must open again without errors.
            if (d < 0)
                fail(KX_ERR_DIVISIONS_OUT_OF_RANGE, int(at), "divisions");
            else if (d == 0)
                fail(KX_ERR_ZERO_DIVISIONS, int(at), "divisions");
            else if (d > 160000)
                fail(KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT, int(at), "divisions");
            kxr::must(kx_AppendToSDAI(&ints, d));
            kxr::must(kx_AppendToSDAI(&ints, 1));
            ++at;
            ++i;
            continue;
        }
        if (cls == 3 && i < 4) {
            int d = 0;
            if (at >= tok.size() || !parseInt(tok[at], d)) {
                fail(at >= tok.size() ? KX_ERR_INCOMPLETE_DATA : KX_ERR_BAD_INTEGER, int(at), "integer");
                break;
            }
            if (d < 0)
                fail(KX_ERR_DIVISIONS_OUT_OF_RANGE, int(at), "divisions");
            else if (d == 0)
                fail(KX_ERR_ZERO_DIVISIONS, int(at), "divisions");
            product *= d;
            if (i == 3 && product > 160000.0)
                fail(KX_ERR_SURFACE_DIVISIONS_OVER_LIMIT, int(at), "divisions");
            kxr::must(kx_AppendToSDAI(&ints, d));
            ++at;
            continue;
        }
        if (c == 'v' && noRelabel) {
            kxr::must(kx_AppendSuppToSDARS(&sups, kx_DEFAULTOBJECT));
            continue;
        }
        if (mayEndEarly && at >= tok.size() && supportsRead < 5) {
            kxr::must(kx_AppendSuppToSDARS(&sups, kx_DEFAULTOBJECT));
            break;
        }
        if (c == '(') {
            const size_t close = pattern.find(')', i);
            const std::string group =
                pattern.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
            i = close == std::string::npos ? pattern.size() : close;
            if (listSeen) continue; // at most one list in a record
            listSeen = true;
            if (at >= tok.size() || tok[at] != "{") {
                fail(at >= tok.size() ? KX_ERR_INCOMPLETE_DATA : KX_ERR_EXPECTED_OPEN_BRACE_NOT_FOUND,
                     int(at), nullptr);
                break;
            }
            ++at;
            int reps = 0;
            while (!err && at < tok.size() && tok[at] != "}") {
                for (char g : group)
                    if (!err && !one(g, true)) break;
                ++reps;
            }
            if (err) break;
            if (at >= tok.size()) {
                fail(KX_ERR_INCOMPLETE_DATA, int(at), nullptr);
                break;
            }
            ++at; // "}"
            if (reps == 0) {
                fail(KX_ERR_AT_LEAST_ONE_ENTRY_IN_BRACES, int(at - 1), nullptr);
                break;
            }
            sizes.push_back(reps);
            continue;
        }
        if (!one(c, false)) break;
    }
    if (!err && at < tok.size()) fail(KX_ERR_EXCESS_DATA, int(at), nullptr);
    if (!err && contours) {
        int n = 0;
        for (kx_OBJ s : surfaces) {
            kxr::must(kx_AppendSuppToSDARS(&sups, s));
            ++n;
        }
        if (!n) {
            kxr::must(kx_AppendSuppToSDARS(&sups, kx_INVALIDOBJECT));
            n = 1;
        }
        sizes.push_back(n);
    }
}

void LegacyReader::record(const std::string &text) {
    LegacyRecord r;
    const size_t nul = text.find('\0');
    readHead(r, text, nul);
    if (!r.err) readDisplay(r);
    if (!r.err) readFields(r);
    build(r, text, nul);
}

// The object of the record: built from its lists, or, in error, an object
// that keeps nothing but the record's text.
void LegacyReader::build(LegacyRecord &r, const std::string &text, size_t nul) {
    const int type = r.type;
    const std::string &name = r.name;
    int &err = r.err;
    SDAI &ints = r.ints;
    SDARS &sups = r.sups;
    SDAS &strs = r.strs;
    std::vector<int32_t> &sizes = r.sizes;
    const int colour = r.colour, vis = r.vis;
    auto fail = [&r](int code, int token, const char *t3) { r.fail(code, token, t3); };
    const int buildType = (type < 0 || !kx_IsSupportedType(type)) ? 0 : type;
    // A record in error keeps its name, as the current reader does, so that
    // later records that name it find it (and take its error through it);
    // only a name that is missing, too long, taken or refused is replaced.
    std::string objName = name;
    const bool taken = !name.empty() && kx_GetObjectFromName(model, name.c_str());
    bool keepName = !name.empty() && name.size() <= kx_OBJNAME_LEN && !taken;
    if (keepName && err) {
        const int rc = kx_ValidForObjectName(name.c_str());
        keepName = rc == 0 || rc == KX_ERR_NAME_BAD_CHARACTER;
    }
    if (!keepName) {
        if (!err && taken) fail(KX_ERR_NAME_IN_USE, 1, "name");
        objName = kxr::makeTempName(model);
    }
    if (err) {
        // An object in error keeps nothing but its text.
        kx_RedimSDAI(&ints, 0);
        kx_FreeSDARS(&sups);
        kx_RedimSDAS(&strs, 0);
        sizes.clear();
        report(err, name, r.typeName, r.detail, text, r.errToken);
    }
    const int nLists = err ? 0 : kx_NVLLists(buildType);
    int32_t *ls = nullptr;
    if (nLists > 0) {
        ls = static_cast<int32_t *>(std::calloc(size_t(nLists), sizeof(int32_t)));
        for (int j = 0; ls && j < nLists && j < int(sizes.size()); ++j)
            ls[j] = sizes[size_t(j)];
    }
    char *remark = err ? kxi::dupString(text.c_str()) : nullptr;
    kx_OBJ o = kx_ObjectConstruct(model, objName.c_str(), buildType, colour, vis, 0, 0.0, remark, 0,
                                  &ints, &sups, &strs, ls);
    if (!o) {
        kx_RedimSDAI(&ints, 0);
        kx_FreeSDARS(&sups);
        kx_RedimSDAS(&strs, 0);
        std::free(remark);
        return;
    }
    if (err) kx_SetObjectError(o, err);
    if (nul != std::string::npos) kxr::keepRecordBytes(o, text, err);
    kx_SetObjectFormatted(o, 1);
    if (!err && kx_GetTypeClass(buildType) == 3 && vis > 0) surfaces.push_back(o);
    if (!err && buildType == KX_TYPE_ABSPOINT && o->sups.reals == 3) {
        for (int i = 0; i < 3; ++i) {
            const double v = o->sups.items[i].value.real;
            if (!box.valid || v < box.min[i]) box.min[i] = v;
            if (!box.valid || v > box.max[i]) box.max[i] = v;
        }
        box.valid = 1;
    }
}

// The first line's options. A rotation or a home view the model cannot
// hold (a count of copies of 0 or above kx_SYMMETRY_COPIES_MAX, an angle out
// of range) is reported and left out, as the model file's reader does.
void applyOptions(LegacyReader &r, const std::string &line) {
    kx_MODEL m = r.model;
    int mirror[3] = {0, 0, 0};
    int axis = 0, copies = 0;
    auto axisOf = [](char c) {
        c = char(c | 0x20);
        return c == 'x' ? 1 : c == 'y' ? 2 : c == 'z' ? 3 : 0;
    };
    const char *const end = line.data() + line.size();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != '/') continue;
        const char c = line[i + 1];
        if ((c == 'R' || c == 'r') && i + 2 < line.size() && axisOf(line[i + 2])) {
            long long n = 0;
            auto rn = std::from_chars(line.data() + i + 3, end, n);
            if (rn.ec == std::errc() && n >= 1 && n <= kx_SYMMETRY_COPIES_MAX) {
                if (!axis) {
                    axis = axisOf(line[i + 2]);
                    copies = int(n - 1);
                }
            } else {
                r.report(KX_ERR_BAD_MODEL_SYMMETRY, std::string(), std::string(), nullptr, line, -1);
            }
        } else if (c == 'V' || c == 'v') {
            size_t k = i + 2;
            while (k < line.size() && line[k] == ' ')
                ++k;
            double lat = 0, lon = 0;
            auto r1 = std::from_chars(line.data() + k, end, lat);
            bool read = r1.ec == std::errc() && r1.ptr < end && *r1.ptr == ',';
            if (read) read = std::from_chars(r1.ptr + 1, end, lon).ec == std::errc();
            int rc = read ? 0 : KX_ERR_INVALID_INPUT;
            if (!rc) rc = kx_SetModelLat(m, lat);
            if (!rc) rc = kx_SetModelLon(m, lon);
            if (rc) {
                kx_SetModelLat(m, 0.0);
                r.report(rc, std::string(), std::string(), nullptr, line, -1);
            }
        } else if (axisOf(c)) {
            mirror[axisOf(c) - 1] = 1;
        }
    }
    if (axis)
        for (int k = 0; k < 3; ++k)
            if (k != axis - 1) mirror[k] = 0;
    const int any = (axis || mirror[0] || mirror[1] || mirror[2]) ? 1 : 0;
    kx_SetModelSymmetry(m, any, mirror[0], mirror[1], mirror[2], axis, copies);
}

} // namespace

extern "C" {

int kx_IsFileKXK(const char *path, int currentFormat, double *version) {
    if (!path) return 0;
    FILE *f = kxr::openRegularFile(path);
    if (!f) return 0;
    char buf[128];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    std::string first(buf, n);
    const size_t end = first.find_first_of("\r\n");
    if (end != std::string::npos) first.resize(end);
    double v = 0;
    if (checkHeader(first, currentFormat != 0, &v) != 0) return 0;
    if (version) *version = v;
    return 1;
}

} // extern "C"

namespace {

int readRep(kx_MODEL *out, const char *path, int *lineCount, void *hostRef) {
    if (out) *out = nullptr;
    if (lineCount) *lineCount = 0;
    if (!path) return KX_ERR_OPEN_FILE;
    // Regular files only (a device would never end); the file is closed
    // however the read ends.
    std::unique_ptr<FILE, int (*)(FILE *)> file(kxr::openRegularFile(path), &std::fclose);
    if (!file) return KX_ERR_OPEN_FILE;
    FILE *f = file.get();
    LineReader lr(f);
    std::string line;
    bool tooLong = false;
    int got = lr.next(line, tooLong);
    int rc = 0;
    if (got <= 0)
        rc = KX_ERR_UNEXPECTED_END_OF_FILE;
    else if (tooLong)
        rc = KX_ERR_LINE_TOO_LONG;
    else
        rc = checkHeader(line, false, nullptr);
    if (rc) {
        if (lineCount) *lineCount = lr.count;
        return rc;
    }
    kx_MODEL m = kx_CreateModel("Vesmar", hostRef);
    if (!m) return KX_ERR_UNEXPECTED_END_OF_FILE;
    if (out) *out = m;
    const bool wasSuspended = kxi::undoSuspend(m);
    LegacyReader r;
    r.model = m;
    r.line = 1;
    applyOptions(r, line);
    bool ended = false;
    while (!ended) {
        got = lr.next(line, tooLong);
        if (got <= 0) {
            rc = KX_ERR_UNEXPECTED_END_OF_FILE;
            break;
        }
        r.line = lr.count;
        if (tooLong) {
            rc = KX_ERR_LINE_TOO_LONG;
            break;
        }
        for (char &c : line)
            if (c == '\t') c = ' ';
        const std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        if (startsNoCase(w[0], "EndModel")) {
            ended = true;
            break;
        }
        if (w[0] == "Rem") {
            // The comment is what follows "Rem" and its blank on the line
            // trimmed of its leading blanks.
            const size_t at = line.find_first_not_of(' ');
            const std::string text = line.size() > at + 4 ? line.substr(at + 4) : std::string();
            SDAS strs{0, nullptr};
            kxr::must(kx_AppendToSDAS(&strs, text.c_str()));
            const std::string name = kxr::makeTempName(m);
            kx_OBJ o = kx_ObjectConstruct(m, name.c_str(), 0, 0, 0, 0, 0.0, nullptr, 0, nullptr, nullptr,
                                          &strs, nullptr);
            if (o)
                kx_SetObjectFormatted(o, 1);
            else
                kx_RedimSDAS(&strs, 0);
            // A NUL byte would cut the comment: it is refused, and kept whole
            // for writing as a comment line.
            if (text.find('\0') != std::string::npos) {
                r.report(KX_ERR_INVALID_INPUT, std::string(), "Rem", nullptr, line, -1);
                if (o) kxr::keepRecordBytes(o, "// " + text, KX_ERR_INVALID_INPUT);
            }
            continue;
        }
        // Gather the record up to its ';'.
        std::string text = line;
        size_t semi = text.find(';');
        bool over = false;
        while (semi == std::string::npos) {
            got = lr.next(line, tooLong);
            if (got <= 0) break;
            if (tooLong) {
                over = true;
                break;
            }
            for (char &c : line)
                if (c == '\t') c = ' ';
            text += ' ';
            text += line;
            semi = text.find(';');
            if (text.size() > kMaxRecord && (semi == std::string::npos || semi > kMaxRecord)) {
                over = true;
                break;
            }
        }
        if (over || (semi != std::string::npos && semi > kMaxRecord)) {
            rc = KX_ERR_LINE_TOO_LONG;
            break;
        }
        if (semi == std::string::npos) {
            rc = KX_ERR_UNEXPECTED_END_OF_FILE;
            break;
        }
        text.resize(semi + 1);
        while (!text.empty() && text[0] == ' ')
            text.erase(0, 1);
        r.record(text);
    }
    if (ended) {
        while ((got = lr.next(line, tooLong)) > 0) {
            r.line = lr.count;
            // A comment line with a NUL byte cannot be kept as text: refused.
            if (line.find('\0') != std::string::npos)
                r.report(KX_ERR_INVALID_INPUT, std::string(), std::string(), nullptr, line, -1);
            // One longer than a comment line holds is reported as the model
            // file's reader reports such a comment.
            else if (kx_AddModelComment(m, line.c_str()) != 0)
                r.report(KX_ERR_USER_DATA_TOO_LONG, std::string(), std::string(), nullptr, line, -1);
        }
        if (got < 0) rc = KX_ERR_UNEXPECTED_END_OF_FILE;
    }
    if (r.box.valid) kx_SetModelBBox(m, &r.box);
    kxi::undoRestore(m, wasSuspended);
    if (std::fclose(file.release()) != 0 && !rc) rc = KX_ERR_UNEXPECTED_END_OF_FILE;
    if (lineCount) *lineCount = lr.count;
    if (out) *out = m;
    if (!rc && r.badNames) rc = KX_ERR_NAME_BAD_CHARACTER;
    return rc;
}

} // namespace

extern "C" {

int kx_ReadRep(kx_MODEL *out, const char *path, int *lineCount, void *hostRef) {
    try {
        return readRep(out, path, lineCount, hostRef);
    } catch (...) {
        // Out of memory: what was read stays in the model handed out.
        return KX_ERR_UNEXPECTED_END_OF_FILE;
    }
}

} // extern "C"
