// Names the kernel makes for new objects: letter codes, unique names and
// numbered name sets, temporary names, the next name after an old one, and
// the wildcard matcher of name selections.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/mixed_hash.h"
#include "core/hash_watch.h"
#include "core/kx_internal.h"
#include "core/name_sets.h"
#include "core/work_counts.h"
#include "kxkernel/access.h"
#include "kxkernel/dependency.h"
#include "kxkernel/model.h"
#include "kxkernel/naming.h"

namespace {

// Letter codes up to four letters: 26 + 26^2 + 26^3 + 26^4 of them. Past
// that the codes repeat, so a search over them stops there.
constexpr unsigned long kLetterCodes = 26ul + 676ul + 17576ul + 456976ul;

std::string letterCode(unsigned n) {
    char code[8];
    kx_NameString(n, code);
    return code;
}

int decimalDigits(int v) {
    long long a = v < 0 ? -static_cast<long long>(v) : v;
    int d = 1;
    while (a >= 10) {
        a /= 10;
        ++d;
    }
    return d;
}

bool nameFree(kx_MODEL m, const char *name) { return kx_IsNameUnique(m, name, nullptr) != 0; }

// The position of a letter code (as kx_NameString makes them) among the
// codes, or -1 when the text is not one.
long letterCodeIndex(const char *code, size_t len) {
    if (len < 1 || len > 4) return -1;
    long v = 0;
    for (size_t i = 0; i < len; ++i) {
        if (code[i] < 'A' || code[i] > 'Z') return -1;
        v = v * 26 + (code[i] - 'A' + 1);
    }
    return v - 1;
}

// For each root whose letter codes have been searched in a model, how far
// the run of taken names goes: root + code names an object for every code
// below the root's floor. New names only make a floor more true; a name
// that leaves the name index brings its root's floor down to its code.
class TakenCodeFloors final : public kxi::HashWatch {
public:
    unsigned long &floor(const std::string &root) { return floors_[root]; }

    void keyRemoved(const void *key) noexcept override {
        if (floors_.empty()) return;
        const char *name = static_cast<const char *>(key);
        const size_t len = std::strlen(name);
        try {
            // The name read as each root it may belong to: the text before
            // its last one to four letters.
            for (size_t j = 1; j <= 4 && j <= len; ++j) {
                const long code = letterCodeIndex(name + len - j, j);
                if (code < 0) break;
                const auto it = floors_.find(std::string(name, len - j));
                if (it != floors_.end() && static_cast<unsigned long>(code) < it->second)
                    it->second = static_cast<unsigned long>(code);
            }
        } catch (...) {
            floors_.clear(); // nothing known is always right
        }
    }

private:
    std::unordered_map<std::string, unsigned long, kxb::MixedHash> floors_;
};

TakenCodeFloors *takenCodeFloors(kx_MODEL m) {
    if (!m || !m->names) return nullptr;
    if (kxi::HashWatch *w = kxi::hashWatch(m->names)) return dynamic_cast<TakenCodeFloors *>(w);
    auto *f = new TakenCodeFloors;
    kxi::setHashWatch(m->names, f);
    return f;
}

const char *baseWord(char letter) {
    switch (letter) {
    case 'F':
        return "frame";
    case 'I':
        return "trimesh";
    case 'a':
        return "plane";
    case 'c':
        return "curve";
    case 'e':
        return "bead";
    case 'h':
        return "graph";
    case 'k':
        return "knotlist";
    case 'l':
        return "line";
    case 'm':
        return "magnet";
    case 'n':
        return "snake";
    case 'o':
        return "solid";
    case 'p':
        return "pt";
    case 'q':
        return "list";
    case 'r':
        return "ring";
    case 's':
        return "surface";
    case 'v':
        return "relabel";
    case 'w':
        return "wireframe";
    case 'x':
        return "contour";
    default:
        return nullptr;
    }
}

int makeNewName(kx_MODEL m, const char *oldName, const std::string &base, int start, char *name) {
    if (base.size() > kx_OBJNAME_LEN) kx_Assert("strlen( base ) <= kx_OBJNAME_LEN", "kxnames", __LINE__);
    std::string result;
    bool found = false;
    if (oldName) {
        std::string work(oldName, strnlen(oldName, 47));
        size_t nd = 0, nines = 0;
        while (nd < work.size() && work[work.size() - 1 - nd] >= '0' && work[work.size() - 1 - nd] <= '9') {
            if (work[work.size() - 1 - nd] == '9') ++nines;
            ++nd;
        }
        long long next = 1;
        if (nd > 0) {
            // Long runs of digits are capped: such a name cannot take a
            // larger number within 16 characters anyway.
            const std::string digits = work.substr(work.size() - nd, 18);
            next = std::strtoll(digits.c_str(), nullptr, 10) + 1;
        }
        size_t at = work.size() - nd;
        if (work.size() == kx_OBJNAME_LEN && nines == nd && at > 0) at -= 1;
        work.resize(at);
        work += std::to_string(next);
        if (work.size() <= kx_OBJNAME_LEN && nameFree(m, work.c_str())) {
            result = work;
            found = true;
        }
    }
    if (!found) {
        const long long n = m ? kx_NObjects(m) : 0;
        for (long long i = start; i <= start + n; ++i) {
            std::string cand = base + std::to_string(i);
            if (cand.size() > kx_OBJNAME_LEN) break;
            if (nameFree(m, cand.c_str())) {
                result = cand;
                found = true;
                break;
            }
        }
    }
    if (!found || result.size() > kx_OBJNAME_LEN) {
        name[0] = '\0';
        return 0;
    }
    std::memcpy(name, result.c_str(), result.size() + 1);
    return int(result.size());
}

int matchAt(const char *pattern, size_t i, const char *text, size_t t) {
    const size_t plen = std::strlen(pattern), tlen = std::strlen(text);
    for (; i < plen; ++i) {
        const char c = pattern[i];
        if (c == '?') {
            if (t >= tlen) return 0;
            ++t;
        } else if (c != '*') {
            if (t >= tlen || text[t] != c) return 0;
            ++t;
        } else if (i + 1 == plen) {
            if (t >= tlen) return 1;
            t = tlen;
        } else {
            if (t > tlen) return 0;
            // A "*" inside the pattern covers one or more characters: the
            // longest run after which the rest matches is taken.
            bool matched = false;
            for (size_t j = tlen; j-- > t;) {
                if (matchAt(pattern, i + 1, text, j)) {
                    if (j == t) return 0;
                    t = j;
                    matched = true;
                    break;
                }
            }
            if (matched) return 1; // the rest has matched from the new position
        }
    }
    return t == tlen ? 1 : 0;
}

} // namespace

extern "C" {

int kx_NameString(unsigned n, char *code) {
    char rev[16];
    int len = 0;
    unsigned long long m = static_cast<unsigned long long>(n) + 1;
    while (m > 0 && len < 4) {
        m -= 1;
        rev[len++] = char('A' + m % 26);
        m /= 26;
    }
    for (int k = 0; k < len; ++k)
        code[k] = rev[len - 1 - k];
    code[len] = '\0';
    return len;
}

const char *kx_MakeTempName(kx_MODEL model) {
    static char buffer[kx_OBJNAME_SIZE];
    do {
        std::snprintf(buffer, sizeof buffer, "@%d", std::rand());
    } while (!nameFree(model, buffer));
    return buffer;
}

int kx_MakeUniqueName(kx_MODEL model, const char *root, char *name) {
    if (!root || std::strlen(root) > kx_OBJNAME_LEN) return 0;
    const std::string r(root);
    const unsigned long k = kxi::firstFreeLetterCode(model, r, 0, kLetterCodes);
    if (k >= kLetterCodes) return 0;
    const std::string cand = r + letterCode(unsigned(k));
    if (cand.size() > kx_OBJNAME_LEN) return 0;
    std::memcpy(name, cand.c_str(), cand.size() + 1);
    return 1;
}

int kx_MakeUniqueNameSet(kx_MODEL model, const char *root, int first, int last, SDAH *ignore, char *name) {
    if (!root) return 0;
    return kxi::NameSetRun(model, root).next(first, last, ignore, name);
}

int kx_MakeUnique2DNameSet(kx_MODEL model, const char *root, int first, int lastI, int lastJ, SDAH *ignore,
                           char *name) {
    if (!root) return 0;
    const size_t d = size_t(decimalDigits(lastI)) + 1 + size_t(decimalDigits(lastJ));
    if (std::strlen(root) + d > kx_OBJNAME_LEN) return 0;
    for (unsigned long k = 0; k < kLetterCodes; ++k) {
        const std::string cand = root + letterCode(unsigned(k));
        if (cand.size() + d > kx_OBJNAME_LEN) return 0;
        if (kx_Is2DNameSetUnique(model, cand.c_str(), first, lastI, lastJ, ignore, 7)) {
            std::memcpy(name, cand.c_str(), cand.size() + 1);
            return 1;
        }
    }
    return 0;
}

int kx_NewNameBrief(kx_MODEL model, const char *oldName, char letter, char *name) {
    return makeNewName(model, oldName, std::string(1, letter), 0, name);
}

int kx_NewNameLong(kx_MODEL model, const char *oldName, char letter, int start, char *name) {
    const char *word = baseWord(letter);
    return makeNewName(model, oldName, word ? std::string(word) : std::string(1, letter), start, name);
}

int kx_MatchWildcard(const char *pattern, const char *text) {
    if (!pattern || !text) return 0;
    return matchAt(pattern, 0, text, 0);
}

} // extern "C"

namespace kxi {

unsigned long firstFreeLetterCode(kx_MODEL m, const std::string &root, unsigned long from,
                                  unsigned long end) {
    auto taken = [&](unsigned long k) {
        countWork(KXW_NAME_SET_PROBES, 1);
        const std::string cand = root + letterCode(unsigned(k));
        // A name too long for an object is free (the caller refuses it).
        return cand.size() <= kx_OBJNAME_LEN && !nameFree(m, cand.c_str());
    };
    // System names (a leading "*") are not in the model's index.
    TakenCodeFloors *memo = root.empty() || root[0] != '*' ? takenCodeFloors(m) : nullptr;
    if (!memo) {
        while (from < end && taken(from))
            ++from;
        return from;
    }
    unsigned long &floor = memo->floor(root);
    if (from > floor) {
        // Past the known run: the codes between are not known taken, so
        // the floor stays.
        while (from < end && taken(from))
            ++from;
        return from;
    }
    unsigned long k = floor;
    while (k < end && taken(k))
        ++k;
    floor = k;
    return k;
}

int NameSetRun::next(int first, int last, const SDAH *ignore, char *name) {
    const size_t d = size_t(decimalDigits(last));
    if (root_.size() + d > kx_OBJNAME_LEN) return 0;
    for (; code_ < kLetterCodes; ++code_) {
        const std::string cand = root_ + letterCode(unsigned(code_));
        if (cand.size() + d > kx_OBJNAME_LEN) return 0;
        kxi::countWork(KXW_NAME_SET_PROBES, 1);
        if (kx_IsNameSetUnique(model_, cand.c_str(), first, last, ignore, 3)) {
            std::memcpy(name, cand.c_str(), cand.size() + 1);
            ++code_;
            return 1;
        }
    }
    return 0;
}

} // namespace kxi
