// Reading a Gambit neutral file back into a model: its nodes become
// FramePoints named n<id> (coordinates at full precision) and, on request,
// its cells become trilinear BSolid blocks named e<id>. Every word that
// goes into an object record is checked first: ids are whole positive
// numbers and coordinates whole real numbers, so no text of the file is
// pasted into a record unchecked.
#include <charconv>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/mixed_hash.h"
#include "base/regular_file.h"
#include "exchange/text_input.h"
#include "kxkernel/exchange.h"
#include "kxkernel/model.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/object.h"

namespace {

// A name of n or e followed only by digits (or nothing).
bool reservedName(const char *name) {
    if (!name || (name[0] != 'n' && name[0] != 'e')) return false;
    for (const char *p = name + 1; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

bool wholeId(std::string_view w, long long *id) {
    if (w.empty() || w.size() > 12) return false;
    for (char c : w)
        if (c < '0' || c > '9') return false;
    auto r = std::from_chars(w.data(), w.data() + w.size(), *id);
    return r.ec == std::errc() && *id > 0;
}

bool wholeReal(std::string_view w, double *v) {
    bool ok = false;
    size_t used = 0;
    *v = kxx::leadingReal(w, &ok, &used);
    return ok && used == w.size();
}

std::string real17(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}

class Lines {
public:
    explicit Lines(FILE *f) : in_(f, 4096) {}
    // The next line that does not begin with "/", split into words.
    bool next(std::vector<std::string_view> &w) {
        while (in_.next(line_)) {
            if (!line_.empty() && line_[0] == '/') continue;
            w = kxx::splitWords(line_);
            return true;
        }
        return false;
    }
    bool begins(std::initializer_list<const char *> words) {
        std::vector<std::string_view> w;
        if (!next(w) || w.size() < words.size()) return false;
        size_t i = 0;
        for (const char *x : words)
            if (w[i++] != x) return false;
        return true;
    }

private:
    kxx::LineReader in_;
    std::string line_;
};

} // namespace

KXAPI int kx_ImportNEU(kx_MODEL model, const char *path, kx_OBJ frame, int importCells) {
    FILE *f = path && model ? kxb::openRegularFile(path) : nullptr;
    if (!f) return KX_NEU_CANNOT_OPEN;
    struct Closer {
        FILE *f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        if (reservedName(kx_GetObjectName(o))) return KX_NEU_NAMES_IN_USE;
    Lines in(f);
    std::vector<std::string_view> w;
    if (!in.begins({"CONTROL", "INFO"}) || !in.begins({"**", "GAMBIT", "NEUTRAL", "FILE"})) return KX_NEU_BAD_LAYOUT;
    for (int i = 0; i < 3; ++i)
        if (!in.next(w)) return KX_NEU_BAD_LAYOUT;
    if (!in.begins({"NUMNP"}) || !in.next(w) || w.size() < 5) return KX_NEU_BAD_LAYOUT;
    long long numnp = 0, nelem = 0;
    if (!wholeId(w[0], &numnp) || !wholeId(w[1], &nelem)) {
        // Zero counts are allowed; anything else that is no number is not.
        if (!(w[0] == "0" || wholeId(w[0], &numnp)) || !(w[1] == "0" || wholeId(w[1], &nelem)))
            return KX_NEU_BAD_LAYOUT;
    }
    const int coords = w[4] == "2" ? 2 : 3;
    if (!in.begins({"ENDOFSECTION"}) || !in.begins({"NODAL", "COORDINATES"})) return KX_NEU_BAD_LAYOUT;
    const std::string frameName = frame ? kx_GetObjectName(frame) : "*";
    std::unordered_set<long long, kxb::MixedHash> ids;
    for (long long i = 0; i < numnp; ++i) {
        long long id = 0;
        double x[3] = {0, 0, 0};
        if (!in.next(w) || w.size() < size_t(1 + coords) || !wholeId(w[0], &id)) return KX_NEU_BAD_LAYOUT;
        for (int k = 0; k < coords; ++k)
            if (!wholeReal(w[size_t(1 + k)], &x[k])) return KX_NEU_BAD_LAYOUT;
        ids.insert(id);
        const std::string text = "FramePoint n" + std::to_string(id) + " 14 1 / 0 " + frameName + " * " + real17(x[0]) +
                                 " " + real17(x[1]) + " " + real17(x[2]) + " ;";
        kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
    }
    if (!in.begins({"ENDOFSECTION"})) return KX_NEU_BAD_LAYOUT;
    if (!importCells) return 0;
    if (!in.begins({"ELEMENTS/CELLS"})) return KX_NEU_BAD_LAYOUT;
    for (long long c = 0; c < nelem; ++c) {
        long long id = 0, type = 0, count = 0;
        if (!in.next(w) || w.size() < 3 || !wholeId(w[0], &id) || !wholeId(w[1], &type) || !wholeId(w[2], &count))
            return KX_NEU_BAD_LAYOUT;
        const int expected = type == 4 ? 8 : type == 5 ? 6 : type == 6 ? 4 : type == 7 ? 5 : 0;
        if (!expected || count != expected) return KX_NEU_BAD_LAYOUT;
        std::vector<long long> s;
        for (size_t k = 3; k < w.size() && s.size() < 7 && s.size() < size_t(count); ++k) {
            long long n = 0;
            if (!wholeId(w[k], &n)) return KX_NEU_BAD_LAYOUT;
            s.push_back(n);
        }
        if (count == 8) {
            long long n = 0;
            if (!in.next(w) || w.empty() || !wholeId(w[0], &n)) return KX_NEU_BAD_LAYOUT;
            s.push_back(n);
        }
        if (s.size() != size_t(count)) return KX_NEU_BAD_LAYOUT;
        for (long long n : s)
            if (!ids.count(n)) return KX_NEU_UNKNOWN_NODE;
        std::vector<long long> corner;
        switch (expected) {
        case 8: corner = s; break;
        case 6: corner = {s[0], s[1], s[2], s[2], s[3], s[4], s[5], s[5]}; break;
        case 4: corner = {s[0], s[1], s[2], s[2], s[3], s[3], s[3], s[3]}; break;
        default: corner = {s[0], s[1], s[2], s[3], s[4], s[4], s[4], s[4]}; break;
        }
        // A trilinear block: the default frames, orders 2, 2 and 2, and a
        // 2 x 2 x 2 net of the corners in binary order.
        std::string text = "BSolid e" + std::to_string(id) + " 7 7 1x1 1x1 1x1 0 / * * * 2 2 2 2 2 { ";
        for (long long n : corner)
            text += "n" + std::to_string(n) + " ";
        text += "} ;";
        kx_CreateObjectFromSyntax(model, text.c_str(), nullptr);
    }
    return in.begins({"ENDOFSECTION"}) ? 0 : KX_NEU_BAD_LAYOUT;
}
