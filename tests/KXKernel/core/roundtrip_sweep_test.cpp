// Every value a setter of the C interface accepts is one the model file
// carries. The rule, asked of every entity type and every slot a setter
// writes:
//
//   a value is either refused by the setter (nonzero code, nothing changed),
//   or, once set, it is written in places mode and in full precision and
//   read back identical (bits, the sign of zero, names, counts, lists,
//   attributes; in places mode a length may move by half a unit of its
//   last place), with no read report; and one undo gives back the model as
//   it was, one redo the model as set.
//
// The cases are built from the kernel's own tables: each type of the entity
// type table is built from its pattern on a pool of supports, and its slots
// follow from the pattern (integers, reals, supports of each letter, list
// lengths and items, strings) and from what every object has (name, colour,
// visibility, layer, unit weight, lock, remark, tolerance, attributes, copy,
// type). The model settings are one more row. Each slot is driven with a
// table of boundary and hostile values.
//
// Each type runs in a process of its own (forked, four at a time), so that a
// case that crashes or hangs is reported as that case and the rest of the
// type still runs. Every case that breaks the rule is printed with its type,
// slot, value, mode and what came back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kxkernel/attributes.h"
#include "kxkernel/formula.h"
#include "kxkernel/kxkernel.h"
#include "kxkernel/model_file.h"
#include "kxkernel/model_reader.h"
#include "kxkernel/replace.h"
#include "kxkernel/undo.h"
#include "kxkernel/value_rules.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

namespace {

using kxtest::Arg;

// ---------------------------------------------------------------------------
// The value tables.

const int32_t kInts[] = {0, 1, -1, 2, 7, 255, 256, 20000, INT_MAX, INT_MIN};

const double kReals[] = {0.0,
                         -0.0,
                         -1.0,
                         0.1,
                         123456.78901234567,
                         1e-320,
                         -1e-320,
                         DBL_MIN,
                         DBL_MAX,
                         -DBL_MAX,
                         2147483648.0,
                         std::nan(""),
                         HUGE_VAL,
                         -HUGE_VAL};

std::vector<std::string> texts() {
    return {"",
            "x",
            " ",
            "a b",
            " lead",
            "trail ",
            "\t",
            "a\nb",
            "BeginModel",
            "EndModel",
            "Rem",
            "Units:",
            "@123",
            "\"",
            "q\"q",
            "{",
            "}",
            "a{b",
            "[",
            "a;b",
            "q?",
            "a^",
            "a+",
            "*X=0",
            "*",
            "//",
            "L:",
            "3x4",
            "1e5",
            "12",
            "-1",
            "SIN",
            "a.3DA",
            "\xC3\xA9t\xC3\xA9",
            std::string(16, 'n'),
            std::string(17, 'n'),
            std::string(63, 'n'),
            std::string(64, 'n'),
            std::string(255, 'n'),
            std::string(256, 'n'),
            std::string(767, 'n'),
            std::string(768, 'n'),
            std::string(5000, 'n')};
}

std::string showReal(double v) {
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

std::string showInt(long long v) {
    if (v == INT_MAX) return "INT_MAX";
    if (v == INT_MIN) return "INT_MIN";
    return std::to_string(v);
}

std::string showText(const char *t) {
    if (!t) return "(null)";
    const size_t n = std::strlen(t);
    if (n > 24) {
        bool run = true;
        for (size_t i = 1; i < n && run; ++i) run = t[i] == t[0];
        if (run) return "<" + std::to_string(n) + " x '" + std::string(1, t[0]) + "'>";
    }
    std::string s = "'";
    for (size_t i = 0; i < n && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(t[i]);
        if (c == '\n') s += "\\n";
        else if (c == '\t') s += "\\t";
        else s += char(c);
    }
    return s + (n > 40 ? "...'(" + std::to_string(n) + ")" : "'");
}

// ---------------------------------------------------------------------------
// What a model holds, as entries compared one by one.

struct Entry {
    std::string key;
    std::string text; // exact text, or the bits of a double
    double num = 0;
    char kind = 'x'; // x exact, f length, w unit weight, a view angle
};
using State = std::vector<Entry>;

std::string bits(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    char b[20];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(u));
    return b;
}

void put(State &s, std::string key, std::string text) { s.push_back({std::move(key), std::move(text), 0, 'x'}); }
void putReal(State &s, std::string key, double v, char kind) { s.push_back({std::move(key), bits(v), v, kind}); }

// The value and object letters of the object's pattern, expanded by its list
// sizes, in the order of its supports-and-reals list.
std::string expandedLetters(kx_OBJ o) {
    char pat[64] = {0};
    kx_GetTypePattern(kx_GetObjectType(o), pat);
    std::string out;
    int list = 0;
    auto keep = [&](char c) {
        if (c != 'i' && c != 'T' && c != 'b' && c != 'g') out += c;
    };
    for (const char *q = pat; *q; ++q) {
        if (*q == '(') {
            const char *e = std::strchr(q, ')');
            if (!e) break;
            int32_t n = 0;
            kx_GetObjectVLListSize(o, list++, &n);
            for (int r = 0; r < n && r < 100000; ++r)
                for (const char *c = q + 1; c < e; ++c) keep(*c);
            q = e;
        } else {
            keep(*q);
        }
    }
    return out;
}

void putAttributes(State &s, const std::string &k, kx_OBJ owner, kx_MODEL m, bool written) {
    const int n = owner ? kx_GetObjectAttrCount(owner) : kx_GetModelAttrCount(m);
    for (int i = 0; i < n; ++i) {
        s_AttributeDef *def = nullptr;
        if (owner) kx_GetObjectAttr(owner, i, &def);
        else kx_GetModelAttr(m, i, &def);
        const char *name = nullptr;
        int kind = -1, props = 0;
        kx_GetAttributeData(def, &name, &kind, &props);
        if (written && (props & KX_ATTR_TEMPORARY)) continue;
        const std::string ak = k + "attr " + showText(name);
        if (kind == KX_ATTR_DOUBLE) {
            double v = 0;
            kx_GetDoubleAttribute(owner, def, &v);
            putReal(s, ak, v, 'x');
        } else if (kind == KX_ATTR_INTEGER) {
            int32_t v = 0;
            kx_GetIntegerAttribute(owner, def, &v);
            put(s, ak, std::to_string(v));
        } else if (kind == KX_ATTR_STRING) {
            const char *t = kx_GetStringAttributePtr(owner, def);
            put(s, ak, t ? std::string("\"") + t + "\"" : "(empty)");
        } else {
            int size = 0;
            kx_GetAttributeSize(owner, def, &size);
            std::vector<unsigned char> b(size_t(size) + 1);
            kx_GetBytesAttribute(owner, def, b.data(), b.size());
            std::string h = "bytes " + std::to_string(size) + ":";
            for (int j = 0; j < size; ++j) {
                char x[4];
                std::snprintf(x, sizeof x, "%02X", b[size_t(j)]);
                h += x;
            }
            put(s, ak, h);
        }
    }
}

// The pool's names: the setters change a pool object's dependents only, so
// only those are kept of it.
std::set<std::string> &poolNames() {
    static std::set<std::string> names;
    return names;
}

void putDependents(State &s, const std::string &k, kx_OBJ o, bool written) {
    std::vector<std::string> deps;
    for (int i = 0; i < kx_NDependents(o); ++i) {
        kx_OBJ d = nullptr;
        kx_GetObjectDep(o, i, &d);
        if (written && d && !kx_GetObjectFormatted(d) && kx_NDependents(d) == 0) continue;
        deps.push_back(d ? kx_GetObjectName(d) : "(null)");
    }
    std::sort(deps.begin(), deps.end());
    std::string ds;
    for (auto &d : deps) ds += d + " ";
    put(s, k + "dependents", ds);
}

void putObject(State &s, kx_OBJ o, bool written, int &comments) {
    const int type = kx_GetObjectType(o);
    const char *tn = kx_GetTypeName(type);
    // A comment's name is a temporary one, given afresh on reading.
    const std::string k = type == 0 ? "comment " + std::to_string(comments++) + "."
                                    : std::string(kx_GetObjectName(o)) + ".";
    put(s, k + "type", tn ? tn : std::to_string(type));
    put(s, k + "syntax error", std::to_string(kx_HasSyntaxError(o) ? kx_GetObjectError(o) : 0));
    if (poolNames().count(kx_GetObjectName(o))) {
        putDependents(s, k, o, written);
        return;
    }
    if (type == 0) {
        const char *c = kx_GetObjectStr(o, 0);
        put(s, k + "comment", c ? c : "(null)");
        return;
    }
    put(s, k + "colour", std::to_string(kx_GetObjectColor(o)));
    put(s, k + "visibility", std::to_string(kx_GetObjectVis(o)));
    put(s, k + "layer", std::to_string(kx_GetObjectLayer(o)));
    put(s, k + "locked", std::to_string(kx_GetObjectLocked(o)));
    putReal(s, k + "unit weight", kx_GetObjectUnitWt(o), 'w');
    const char *r = kx_GetObjectRemark(o);
    put(s, k + "remark", r ? std::string("\"") + r + "\"" : "(none)");
    put(s, k + "integers", std::to_string(kx_NIntegers(o)));
    for (int i = 0; i < kx_NIntegers(o); ++i) {
        int32_t v = 0;
        kx_GetObjectInt(o, i, &v);
        put(s, k + "integer " + std::to_string(i), std::to_string(v));
    }
    put(s, k + "strings", std::to_string(kx_NStrings(o)));
    for (int i = 0; i < kx_NStrings(o); ++i) {
        const char *t = kx_GetObjectStr(o, i);
        put(s, k + "string " + std::to_string(i), t ? std::string("\"") + t + "\"" : "(null)");
    }
    for (int j = 0; j < kx_NVLLists(type); ++j) {
        int32_t n = 0;
        kx_GetObjectVLListSize(o, j, &n);
        put(s, k + "list " + std::to_string(j) + " size", std::to_string(n));
    }
    const std::string letters = expandedLetters(o);
    const bool real = kx_GetObjectClass(o) == KX_CLASS_REAL;
    put(s, k + "items", std::to_string(kx_NRealSups(o)));
    for (int i = 0; i < kx_NRealSups(o); ++i) {
        s_RealSupItem it{};
        kx_GetObjectRealSup(o, i, &it);
        const std::string ik = k + "item " + std::to_string(i);
        if (it.kind & 1) {
            put(s, ik, std::string(it.kind == KXRS_REAL_SUPPORT ? "real support " : "support ") +
                           (it.value.obj ? kx_GetObjectName(it.value.obj) : "(null)"));
        } else {
            const char letter = size_t(i) < letters.size() ? letters[size_t(i)] : '?';
            putReal(s, ik, it.value.real, letter == 'f' || real ? 'f' : 'x');
        }
    }
    if (real) {
        s_UnitDimensions d{};
        if (kx_GetRealUnitDimensions(o, &d) == 0)
            put(s, k + "dimensions",
                std::to_string(d.power[0]) + " " + std::to_string(d.power[1]) + " " + std::to_string(d.power[2]) +
                    " " + std::to_string(d.power[3]));
    }
    putAttributes(s, k, o, nullptr, written);
    putDependents(s, k, o, written);
}

const std::vector<std::string> &definitionNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = texts();
        for (const char *k : {"aS", "aB", "aI", "aJ", "aD", "aH", "kp", "DistTol", "__layer0", "__layer255",
                              "KXKListCount", "KXKListSize0", "KXKListSize1", "KXKListSize2"})
            n.push_back(k);
        return n;
    }();
    return names;
}

// The model's state; with `written`, only what the writer writes: objects
// that are formatted or have dependents, attributes without the temporary
// property.
State snapshot(kx_MODEL m, bool written) {
    State s;
    s.reserve(4096);
    put(s, "application", kx_GetModelApplication(m));
    put(s, "units", std::to_string(kx_GetModelUnits(m)));
    put(s, "places", std::to_string(kx_GetModelPlaces(m)));
    putReal(s, "tolerance", kx_GetModelTolerance(m, 0), 'x');
    const int32_t *sym = kx_GetModelSymmetry(m);
    std::string ss;
    for (int i = 0; i < 6; ++i) ss += std::to_string(sym[i]) + " ";
    put(s, "symmetry", ss);
    putReal(s, "latitude", kx_GetModelLat(m), 'a');
    putReal(s, "longitude", kx_GetModelLon(m), 'a');
    put(s, "ortho", std::to_string(kx_GetModelOrtho(m)));
    std::string layers;
    for (int l = 0; l < 256; ++l) layers += kx_GetLayerState(m, l) ? '1' : '0';
    put(s, "layers", layers);
    put(s, "divmult", std::to_string(kx_GetModelDivMult(m)));
    put(s, "comments", std::to_string(kx_NModelComments(m)));
    for (int i = 0; i < kx_NModelComments(m); ++i) put(s, "comment " + std::to_string(i), kx_GetModelComment(m, i));
    put(s, "post lines", std::to_string(kx_NModelPostLines(m)));
    for (int i = 0; i < kx_NModelPostLines(m); ++i)
        put(s, "post line " + std::to_string(i), kx_GetModelPostLine(m, i));
    // The definitions of the names the sweep registers or the kernel
    // registers itself (no call lists a model's definitions).
    for (const std::string &n : definitionNames()) {
        s_AttributeDef *def = nullptr;
        if (kx_FindAttribute(m, n.c_str(), &def) != 0) continue;
        int kind = -1, props = 0;
        kx_GetAttributeData(def, nullptr, &kind, &props);
        if (written && (props & KX_ATTR_TEMPORARY)) continue;
        put(s, "definition " + showText(n.c_str()), std::to_string(kind) + " " + std::to_string(props));
    }
    putAttributes(s, "model ", nullptr, m, written);
    int comments = 0;
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
        if (written && !kx_GetObjectFormatted(o) && kx_NDependents(o) == 0) continue;
        putObject(s, o, written, comments);
    }
    return s;
}

// The first entries where two states differ ("" when none): exact, or with
// the places mode's allowance for lengths when `places` is the model's
// decimal places (-1 for exact).
std::string differences(const State &want, const State &got, int places) {
    std::string out;
    int shown = 0;
    auto note = [&](const std::string &t) {
        if (shown++ < 3) out += (out.empty() ? "" : "; ") + t;
    };
    size_t i = 0, j = 0;
    while (i < want.size() || j < got.size()) {
        if (i >= want.size()) {
            note("extra " + got[j].key + " = " + got[j].text);
            ++j;
            continue;
        }
        if (j >= got.size() || want[i].key != got[j].key) {
            // Keys out of step: find whether the wanted one comes later.
            size_t f = j;
            while (f < got.size() && got[f].key != want[i].key) ++f;
            if (f == got.size()) {
                note(want[i].key + " missing (want " + want[i].text + ")");
                ++i;
                continue;
            }
            for (; j < f; ++j) note("extra " + got[j].key + " = " + got[j].text);
        }
        const Entry &a = want[i], &b = got[j];
        bool same = a.text == b.text;
        if (!same && a.kind != 'x' && (places >= 0 || a.kind == 'a')) {
            const double x = a.num, y = b.num;
            double tol = 0;
            if (a.kind == 'f') tol = 0.5 * std::pow(10.0, -places) * (1 + 1e-9) + 1e-9 * std::fabs(x);
            if (a.kind == 'w') tol = 0.005 + 1e-9 * std::fabs(x);
            if (a.kind == 'a') tol = 0.005 * (1 + 1e-9);
            same = std::isfinite(x) && std::isfinite(y) && std::fabs(x - y) <= tol &&
                   (x != 0 || std::signbit(x) == std::signbit(y));
        }
        if (!same) {
            std::string w = a.kind == 'x' ? a.text : showReal(a.num), g = b.kind == 'x' ? b.text : showReal(b.num);
            if (w.size() > 60) w = showText(w.c_str());
            if (g.size() > 60) g = showText(g.c_str());
            note(a.key + ": want " + w + " got " + g);
        }
        ++i;
        ++j;
    }
    if (shown > 3) out += " (+" + std::to_string(shown - 3) + ")";
    return out;
}

// ---------------------------------------------------------------------------
// One process's work: the pool, the object under test and its cases.

struct Case {
    std::string slot, value;
    std::function<int()> apply; // 0 when the setter reports success
    std::string text;           // the name, for the reader's code of a refused name
    Case(std::string s, std::string v, std::function<int()> a, std::string t = {})
        : slot(std::move(s)), value(std::move(v)), apply(std::move(a)), text(std::move(t)) {}
};

// The code the reader gives a point record with this name: the error of the
// object it makes, else its first report, else 0.
int readerNameCode(const std::string &name) {
    const int suspended = kx_UndoSuspend(1);
    kx_MODEL m = kx_CreateModel("Vesmar", nullptr);
    kxtest::ReportLog::all().clear();
    const std::string rec = "AbsPoint " + name + " 1 1 / 0 0 0 ;";
    kx_OBJ o = kx_CreateObjectFromSyntax(m, rec.c_str(), nullptr);
    int code = o ? kx_GetObjectError(o) : 0;
    if (!code && !kxtest::ReportLog::all().empty()) code = kxtest::ReportLog::all().front().error;
    if (!code && (!o || name != kx_GetObjectName(o))) code = -1;
    kx_DestroyModel(m);
    kx_UndoSuspend(suspended);
    return code;
}

// The last message of the undo journal's shutdown, in the process.
std::string &undoError() {
    static std::string e;
    return e;
}

class Sweep {
public:
    explicit Sweep(int type, int fd) : type_(type), fd_(fd) {}

    // Runs the cases from index `from` on; returns the number of cases.
    int run(int from) {
        kx_SetCallbacksEnabled(1);
        kx_AccessInit(nullptr);
        kx_UndoEnable(1);
        kx_SetCallback(KXCB_READ_REPORT, kxtest::ReportLog::record);
        kx_SetCallback(KXCB_UNDO_ERROR, [](void *text) { undoError() = static_cast<const char *>(text); });
        if (!rebuild()) {
            kx_UndoEnable(0);
            return 0;
        }
        // The object as built must come back before any value is set: a
        // type whose record does not is reported once and not driven.
        if (type_ >= 0) {
            const State base = snapshot(m_, true);
            for (int mode : {1, 0}) {
                const std::string what = readBack(base, mode);
                if (!what.empty()) {
                    send(std::string("B\tas built, it does not read back (") + (mode ? "places" : "full") +
                         "): " + what);
                    while (kx_NModels() > 0) kx_DestroyModel(kx_GetModelAtIndex(0));
                    kx_UndoEnable(0);
                    return 0;
                }
            }
        }
        const std::vector<Case> cases = makeCases();
        const char *only = std::getenv("KX_SWEEP_SLOT");
        for (size_t i = size_t(from); i < cases.size(); ++i)
            if (!only || std::strstr(only, cases[i].slot.c_str())) runCase(int(i), cases[i]);
        while (kx_NModels() > 0) kx_DestroyModel(kx_GetModelAtIndex(0));
        kx_UndoEnable(0);
        return int(cases.size());
    }

private:
    int type_;
    int fd_;
    kx_MODEL m_ = nullptr;
    std::string xName_ = "X", baseName_ = "X";

    void send(const std::string &line) {
        std::string l = line;
        for (char &c : l)
            if (c == '\n') c = ' ';
        l += '\n';
        const char *p = l.data();
        size_t n = l.size();
        while (n > 0) {
            const ssize_t w = write(fd_, p, n);
            if (w <= 0) return;
            p += w;
            n -= size_t(w);
        }
    }
    void fail(const Case &c, const std::string &mode, const std::string &what) {
        send("F\t" + c.slot + "\t" + c.value + "\t" + mode + "\t" + what);
    }

    kx_OBJ O(const char *name) const { return kx_GetObjectFromName(m_, name); }
    kx_OBJ X() const { return kx_GetObjectFromName(m_, xName_.c_str()); }

    static kx_OBJ construct(kx_MODEL m, const char *name, int type, const std::vector<Arg> &args,
                            const std::vector<int32_t> &ints, const std::vector<int32_t> &sizes,
                            const std::vector<std::string> &strs) {
        SDAI si{0, nullptr};
        for (int32_t v : ints) kx_AppendToSDAI(&si, v);
        SDARS sr{0, 0, 0, nullptr};
        for (const Arg &a : args) {
            if (a.isObj) kx_AppendSuppToSDARS(&sr, a.obj);
            else kx_AppendRealToSDARS(&sr, a.value);
        }
        SDAS ss{0, nullptr};
        for (const std::string &t : strs) kx_AppendToSDAS(&ss, t.c_str());
        kx_OBJ o = kx_ObjectConstruct(m, name, type, 1, 1, 0, 0.0, nullptr, 0, &si, &sr, &ss,
                                      kxtest::mallocSizes(sizes));
        if (!o) {
            kx_RedimSDAI(&si, 0);
            kx_FreeSDARS(&sr);
            for (int i = 0; i < ss.count; ++i) std::free(ss.data[i]);
            kx_RedimSDAS(&ss, 0);
        }
        return o;
    }

    // An object of the type built from its pattern on the pool: divisions
    // for the display integers, the first valid kind or integer, reals
    // 0.25 and 0.75, the first pool object the letter accepts (of the
    // letter's own kind where it has a strict set), a data file name for
    // a text, two items a list.
    kx_OBJ fromPattern(int type, const char *name, const std::vector<kx_OBJ> &pool) {
        char pat[64] = {0};
        kx_GetTypePattern(type, pat);
        const int cls = kx_GetTypeClass(type);
        std::vector<Arg> args;
        std::vector<int32_t> ints, sizes;
        std::vector<std::string> strs;
        int nb = 0, uses = 0;
        auto letter = [&](char c, int rep) {
            if (c == 'b') {
                const bool orientation = (cls == KX_CLASS_SURFACE && nb == 4) || nb == 6 ||
                                         ((cls == KX_CLASS_COMPOSITE || cls == KX_CLASS_TRIMESH) && nb == 0);
                ints.push_back(orientation ? 0 : nb % 2 == 0 ? 2 : 1);
                ++nb;
            } else if (c == 'T' || c == 'i') {
                int v = 1;
                for (int k : {1, 0, 2, 3, 4, 5, 6, -1})
                    if (c == 'T' ? kx_IsValidKind(type, k) : kx_IsValidInteger(type, int(ints.size()), k)) {
                        v = k;
                        break;
                    }
                ints.push_back(v);
            } else if (c == 'g') {
                strs.push_back("sweep.3DA");
            } else if (std::strchr("dtfK", c)) {
                args.emplace_back(0.25 + 0.5 * rep);
            } else {
                kx_OBJ pick = nullptr;
                for (int strict : {1, 0}) {
                    int seen = 0;
                    for (kx_OBJ o : pool)
                        if (kx_CanServeAs(o, c, strict)) {
                            pick = o;
                            if (seen++ == rep + uses) break;
                        }
                    if (pick) break;
                }
                ++uses;
                args.emplace_back(pick ? pick : kx_DEFAULTOBJECT);
            }
        };
        for (const char *q = pat; *q; ++q) {
            if (*q == '(') {
                const char *e = std::strchr(q, ')');
                for (int rep = 0; rep < 2; ++rep)
                    for (const char *s = q + 1; s < e; ++s) letter(*s, rep);
                sizes.push_back(2);
                q = e;
            } else {
                letter(*q, 0);
            }
        }
        return construct(m_, name, type, args, ints, sizes, strs);
    }

    // The pool: one or two objects of each subclass a letter can ask for,
    // built from their patterns in dependency order, then the object under
    // test, a dependent of it where an object list can hold it, and the
    // attribute definitions the cases set. Nothing of it is journalled.
    bool rebuild() {
        while (kx_NModels() > 0) kx_DestroyModel(kx_GetModelAtIndex(0));
        m_ = kx_CreateModel("Vesmar", nullptr);
        if (!m_) return false;
        kx_UndoSuspend(1);
        kx_SetAllLayers(m_, 1);
        std::vector<kx_OBJ> pool;
        auto add = [&](const char *name, const char *type) {
            kx_OBJ o = fromPattern(kx_GetTypeNo(type), name, pool);
            pool.push_back(o);
            std::erase(pool, nullptr);
            if (!o && type_ < 0) send(std::string("B\tpool object ") + name + " (" + type + ") not built");
            return o;
        };
        kx_OBJ d = kx_DEFAULTOBJECT;
        pool.push_back(construct(m_, "P0", kx_GetTypeNo("AbsPoint"), {0.0, 0.0, 0.0}, {}, {}, {}));
        pool.push_back(construct(m_, "P1", kx_GetTypeNo("AbsPoint"), {1.0, 0.5, 0.0}, {}, {}, {}));
        pool.push_back(construct(m_, "P2", kx_GetTypeNo("AbsPoint"), {0.0, 1.0, 0.5}, {}, {}, {}));
        pool.push_back(construct(m_, "P3", kx_GetTypeNo("AbsPoint"), {1.0, 1.0, 1.0}, {}, {}, {}));
        pool.push_back(construct(m_, "LN", kx_GetTypeNo("Line"), {d, pool[0], pool[1]}, {4, 1}, {}, {}));
        pool.push_back(construct(m_, "LN2", kx_GetTypeNo("Line"), {d, pool[2], pool[3]}, {4, 1}, {}, {}));
        pool.push_back(construct(m_, "RS", kx_GetTypeNo("RuledSurf"), {d, pool[4], pool[5]}, {2, 1, 2, 1, 0},
                                 {}, {}));
        for (const char *entry : {"MG:AbsMagnet", "MG2:AbsMagnet", "SN:LineSnake", "SN2:LineSnake", "RG:AbsRing",
                                 "BD:AbsBead", "FR:Frame3", "XP:XPlane", "RL:Relabel", "GR:BGraph", "GR2:BGraph",
                                 "KL:KnotList", "BOX:BlockSolid", "V:Variable", "ZC:ZContours", "TM:SurfTriMesh",
                                 "TMM:TMAbsMagnet", "TMM2:TMAbsMagnet", "TS:TMBSnake", "TR:TMAbsRing",
                                 "SD:AbsSeed", "OL:ObjectList", "CS:CompSurf", "BR:BRepSolid", "WF:WireFrame"}) {
            const std::string s = entry;
            const size_t c = s.find(':');
            add(s.substr(0, c).c_str(), s.substr(c + 1).c_str());
        }
        kx_OBJ f = kx_CreateObjectFromSyntax(m_, "Formula FML / { 2 } ;", nullptr);
        if (f) pool.push_back(f);
        // A pool object the kernel does not build is left out (the model
        // row names it); its letters take another object or the default.
        pool_.clear();
        poolNames().clear();
        for (kx_OBJ o : pool)
            if (o) poolNames().insert(kx_GetObjectName(o));
        if (type_ < 0) poolNames().erase("P0"); // it holds the attribute values of the model row
        for (size_t i = 0; i < pool.size(); ++i)
            if (pool[i]) pool_.push_back(pool[i]);
            else if (type_ < 0) send("B\tpool object " + std::to_string(i) + " not built from its pattern");
        if (pool_.size() < 7) {
            kx_UndoSuspend(0);
            return false;
        }
        s_AttributeDef *def = nullptr;
        kx_RegisterAttribute(m_, "aS", KX_ATTR_STRING, 0, &def);
        kx_RegisterAttribute(m_, "aB", KX_ATTR_BYTE, 0, &def);
        kx_RegisterAttribute(m_, "aI", KX_ATTR_INTEGER, 0, &def);
        kx_RegisterAttribute(m_, "aJ", KX_ATTR_INTEGER, KX_ATTR_HEX, &def);
        kx_RegisterAttribute(m_, "aD", KX_ATTR_DOUBLE, 0, &def);
        kx_RegisterAttribute(m_, "aH", KX_ATTR_DOUBLE, KX_ATTR_HEX | KX_ATTR_SYSTEM, &def);
        xName_ = "X";
        kx_OBJ x = nullptr;
        if (type_ >= 0) {
            // A comment and a Formula from their records (a Formula's
            // expression is no pattern letter).
            x = type_ == 0                             ? kx_CreateObjectFromSyntax(m_, "// note", nullptr)
                : type_ == kx_GetTypeNo("Formula") ? kx_CreateObjectFromSyntax(m_, "Formula X / { V * 2 } ;", nullptr)
                                                   : fromPattern(type_, "X", pool);
            if (!x) {
                kx_UndoSuspend(0);
                send("B\tnot built from its pattern");
                return false;
            }
            if (type_ == 0) {
                xName_ = kx_GetObjectName(x);
            }
            baseName_ = xName_;
            kx_SetObjectFormatted(x, 1);
            if (type_ != 0) {
                kx_FindAttribute(m_, "aS", &def);
                kx_SetStringAttribute(x, def, "base");
                kx_FindAttribute(m_, "aD", &def);
                kx_SetDoubleAttribute(x, def, 0.5);
                // A dependent of the object, for the cycle cases: an object
                // list, where the list's letter takes the object.
                kx_OBJ dep = construct(m_, "DEP", kx_GetTypeNo("ObjectList"), {x}, {}, {1}, {});
                if (dep && !kx_CanServeAs(x, 'Q', 0)) {
                    // The constructor takes a support its letter refuses,
                    // which the reader then refuses (17).
                    send("B\tthe constructor takes it into an object list, whose letter refuses it");
                    kx_ObjectDestroy(dep);
                    dep = nullptr;
                }
                if (dep) kx_SetObjectFormatted(dep, 1);
            }
        } else {
            // The model row: an object to hold attribute values.
            kx_SetObjectFormatted(O("P0"), 1);
        }
        kx_UndoSuspend(0);
        kx_UndoReset(m_);
        return true;
    }
    std::vector<kx_OBJ> pool_;

    // The model written in the mode and read back: "" when it reads back
    // as it was, else what came back.
    std::string readBack(const State &want, int formatReals) {
        kx_UndoSuspend(1);
        const std::string text = kxtest::writeText(m_, formatReals);
        kxtest::ReportLog::all().clear();
        int ok = 0;
        kx_MODEL back = kxtest::readText(text, &ok);
        std::string what;
        if (!back) {
            what = "not read";
        } else {
            if (ok != 1) what = "read answered " + std::to_string(ok) + "; ";
            if (!kxtest::ReportLog::all().empty()) {
                what += "read reports";
                for (auto &r : kxtest::ReportLog::all()) what += " " + std::to_string(r.error);
                what += "; ";
            }
            what += differences(want, snapshot(back, true), formatReals ? kx_GetModelPlaces(m_) : -1);
            kx_DestroyModel(back);
        }
        kx_UndoSuspend(0);
        return what;
    }

    void runCase(int index, const Case &c) {
        send("C\t" + std::to_string(index) + "\t" + c.slot + "\t" + c.value);
        if (!m_) return;
        if (type_ >= 0 && !X()) {
            // The object under test no longer answers to its name.
            std::string names;
            for (kx_OBJ o = kx_GetModelFirstObj(m_); o; o = kx_GetObjectNextObj(o))
                if (!poolNames().count(kx_GetObjectName(o))) names += std::string(" ") + kx_GetObjectName(o);
            fail(c, "before", "no object is named " + showText(xName_.c_str()) + " after the last case; the model holds" + names);
            rebuild();
        }
        if (!undoError().empty()) send("B\tundo journal shut down before the case: " + undoError().substr(0, 200));
        undoError().clear();
        const State before = snapshot(m_, false);
        int id = 0;
        kx_UndoStartTransaction(m_, "sweep", 5, 0, &id);
        const int rc = c.apply();
        kx_UndoEndTransaction(m_, id);
        const State after = snapshot(m_, false);
        bool broken = false;
        if (rc != 0) {
            const std::string d = differences(before, after, -1);
            if (!d.empty()) {
                fail(c, "refused " + std::to_string(rc), "but changed: " + d);
                broken = true;
            }
            send("R\t" + c.slot + "\t" + std::to_string(rc));
            // A name is refused with the code the reader gives the same name
            // in a record.
            if (c.slot == "name" && !c.text.empty()) {
                const int reader = readerNameCode(c.text);
                if (reader != 0 && reader != rc) send("I\t" + c.value + "\t" + std::to_string(rc) + "\t" + std::to_string(reader));
            }
        } else if (!differences(before, after, -1).empty()) {
            const int undone = kx_Undo(m_);
            std::string d = differences(before, snapshot(m_, false), -1);
            if (!d.empty()) fail(c, "undo", (undone == 1 ? "" : "undo answered " + std::to_string(undone) + "; ") + d);
            // A playback that fails leaves the journal unusable for the rest
            // of the process: the parent goes on after this case in a new one.
            if (undone != 1) _exit(7);
            const int redone = kx_Redo(m_);
            const std::string r = differences(after, snapshot(m_, false), -1);
            if (!r.empty()) fail(c, "redo", (redone == 1 ? "" : "redo answered " + std::to_string(redone) + "; ") + r);
            if (redone != 1) _exit(7);
            broken = !d.empty() || !r.empty();
            const State written = snapshot(m_, true);
            for (int mode : {1, 0}) {
                const std::string what = readBack(written, mode);
                if (!what.empty()) fail(c, mode ? "places" : "full", what);
            }
            if (!broken) {
                if (kx_Undo(m_) != 1) _exit(7);
                broken = !differences(before, snapshot(m_, false), -1).empty();
            }
        }
        if (!undoError().empty()) {
            const std::string e = undoError();
            fail(c, "journal", "the undo journal shut down: " + e.substr(e.find('\n') + 1, e.find('\n', e.find('\n') + 1) - e.find('\n') - 1));
            undoError().clear();
            // The journal is off for good in this process: the parent starts
            // a new one after this case.
            _exit(7);
        }
        if (broken) rebuild();
        xName_ = baseName_;
        kx_UndoReset(m_);
    }

    // ------------------------------------------------------------------
    // The cases.

    std::vector<Case> makeCases() {
        std::vector<Case> cs;
        if (type_ < 0) modelCases(cs);
        else objectCases(cs);
        return cs;
    }

    void modelCases(std::vector<Case> &cs) {
        auto M = [this] { return m_; };
        for (int v : {-1, 0, 1, 5, 8, 9, INT_MAX, INT_MIN})
            cs.push_back({"units", showInt(v), [=] { return kx_SetModelUnits(M(), v); }});
        for (int v : {-1, 0, 1, 6, 7, 15, 16, INT_MAX, INT_MIN})
            cs.push_back({"places", showInt(v), [=] { return kx_SetModelPlaces(M(), v); }});
        for (int v : {-1, 0, 1, 10, 11, INT_MAX, INT_MIN})
            cs.push_back({"divisions multiplier", showInt(v), [=] { return kx_SetModelDivMult(M(), v); }});
        for (int v : {0, 1, 7, -1, INT_MIN})
            cs.push_back({"ortho", showInt(v), [=] { return kx_SetModelOrtho(M(), v); }});
        std::vector<double> angles(std::begin(kReals), std::end(kReals));
        for (double a : {90.0, -90.0, 95.0, 360.0, -360.0, 400.0, 90.006, 12.345})
            angles.push_back(a);
        for (double v : angles) {
            cs.push_back({"latitude", showReal(v), [=] { return kx_SetModelLat(M(), v); }});
            cs.push_back({"longitude", showReal(v), [=] { return kx_SetModelLon(M(), v); }});
            cs.push_back({"home view", showReal(v) + " " + showReal(v) + " 1",
                          [=] { return kx_SetModelHomeView(M(), v, v, 1); }});
        }
        for (double v : kReals)
            for (int kind : {0, 1})
                cs.push_back({"tolerance kind " + std::to_string(kind), showReal(v), [=] {
                                  kx_SetModelTolerance(M(), kind, v);
                                  return 0;
                              }});
        const int sym[][6] = {{0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0},       {1, 1, 1, 1, 0, 0},
                              {1, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 1, 1},       {1, 0, 0, 0, 3, 3},
                              {1, 0, 0, 0, 1, -1}, {1, 0, 0, 0, 2, -3},     {1, 0, 0, 0, 0, 3},
                              {1, 0, 0, 0, 4, 1}, {1, 0, 0, 0, -1, 1},      {1, 0, 0, 0, 3, 9999999},
                              {1, 0, 0, 0, 3, INT_MAX}, {1, 1, 0, 1, 3, 3}, {0, 1, 0, 0, 0, 0},
                              {1, 2, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0},      {1, 0, 1, 0, 0, INT_MIN}};
        for (auto &s : sym) {
            std::string v;
            for (int i = 0; i < 6; ++i) v += (i ? " " : "") + showInt(s[i]);
            cs.push_back({"symmetry", v, [=] { return kx_SetModelSymmetry(M(), s[0], s[1], s[2], s[3], s[4], s[5]); }});
        }
        for (int layer : {-1, 0, 31, 255, 256, INT_MAX, INT_MIN})
            for (int on : {0, 1, -1})
                cs.push_back({"layer state", showInt(layer) + " " + showInt(on),
                              [=] { return kx_SetLayerState(M(), layer, on); }});
        for (int on : {0, 1, 2, -1})
            cs.push_back({"all layers", showInt(on), [=] { return kx_SetAllLayers(M(), on); }});
        const std::vector<std::string> tx = texts();
        for (const std::string &t : tx) {
            cs.push_back({"application", showText(t.c_str()), [=] { return kx_SetModelApplication(M(), t.c_str()); }});
            cs.push_back({"comment", showText(t.c_str()), [=] { return kx_AddModelComment(M(), t.c_str()); }});
            cs.push_back({"post line", showText(t.c_str()), [=] { return kx_AddModelPostLine(M(), t.c_str()); }});
            cs.push_back({"post line by prefix", "'Animate' " + showText(t.c_str()), [=] {
                              kx_SetPostLine(M(), "Animate", t.c_str());
                              return 0;
                          }});
            for (int layer : {0, 255})
                cs.push_back({"layer name " + std::to_string(layer), showText(t.c_str()),
                              [=] { return kx_SetLayerName(M(), layer, t.c_str()) == 1 ? 0 : 1; }});
            // An attribute of the name, with a value on the model and one on
            // an object, so that both the definition line and a tag carry it.
            cs.push_back({"attribute name", showText(t.c_str()), [=] {
                              s_AttributeDef *def = nullptr;
                              const int rc = kx_RegisterAttribute(M(), t.c_str(), KX_ATTR_INTEGER, 0, &def);
                              if (rc) return rc;
                              kx_SetIntegerAttribute(nullptr, def, 5);
                              kx_SetIntegerAttribute(kx_GetObjectFromName(M(), "P0"), def, 6);
                              return 0;
                          }});
        }
        cs.push_back({"comment", "(null)", [=] { return kx_AddModelComment(M(), nullptr); }});
        cs.push_back({"post line", "(null)", [=] { return kx_AddModelPostLine(M(), nullptr); }});
        cs.push_back({"layer name 256", "'x'", [=] { return kx_SetLayerName(M(), 256, "x") == 1 ? 0 : 1; }});
        cs.push_back({"layer name -1", "'x'", [=] { return kx_SetLayerName(M(), -1, "x") == 1 ? 0 : 1; }});
        for (int kind : {-1, 0, 1, 2, 3, 4})
            for (int props : {-1, 0, 1, 2, 4, 6, 7, 8, INT_MIN})
                cs.push_back({"attribute kind, properties", showInt(kind) + " " + showInt(props), [=] {
                                  s_AttributeDef *def = nullptr;
                                  return kx_RegisterAttribute(M(), "kp", kind, props, &def);
                              }});
        attributeValueCases(cs, false, "model attribute");
    }

    // Values of the registered attributes on an owner (null: the model).
    void attributeValueCases(std::vector<Case> &cs, bool onX, const std::string &slot) {
        auto owner = [this, onX]() { return onX ? X() : nullptr; };
        auto def = [this](const char *n) {
            s_AttributeDef *d = nullptr;
            kx_FindAttribute(m_, n, &d);
            return d;
        };
        for (const std::string &t : texts())
            cs.push_back({slot + " string", showText(t.c_str()),
                          [=] { return kx_SetStringAttribute(owner(), def("aS"), t.c_str()); }});
        cs.push_back({slot + " string", "(null)", [=] { return kx_SetStringAttribute(owner(), def("aS"), nullptr); }});
        for (int n : {0, 1, 3, 255, 256, 257, 1000, -1}) {
            cs.push_back({slot + " bytes", std::to_string(n) + " bytes", [=] {
                              std::vector<unsigned char> b(size_t(std::max(n, 1)));
                              for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 37 + 1);
                              return kx_SetBytesAttribute(owner(), def("aB"), n, b.data());
                          }});
        }
        cs.push_back({slot + " bytes", "(null)", [=] { return kx_SetBytesAttribute(owner(), def("aB"), 4, nullptr); }});
        for (int32_t v : kInts) {
            cs.push_back({slot + " integer", showInt(v), [=] { return kx_SetIntegerAttribute(owner(), def("aI"), v); }});
            cs.push_back({slot + " hex integer", showInt(v),
                          [=] { return kx_SetIntegerAttribute(owner(), def("aJ"), v); }});
        }
        for (double v : kReals) {
            cs.push_back({slot + " double", showReal(v), [=] { return kx_SetDoubleAttribute(owner(), def("aD"), v); }});
            cs.push_back({slot + " hex double", showReal(v),
                          [=] { return kx_SetDoubleAttribute(owner(), def("aH"), v); }});
        }
        for (const char *n : {"aS", "aD", "aI"})
            cs.push_back({slot + " delete", n, [=] { return kx_DeleteAttribute(owner(), def(n)); }});
    }

    void objectCases(std::vector<Case> &cs) {
        kx_OBJ x0 = X();
        const int type = type_;
        auto x = [this] { return X(); };
        const std::vector<std::string> tx = texts();
        // What every object has.
        for (const std::string &t : tx) {
            cs.push_back({"name", showText(t.c_str()),
                          [=] {
                              const int rc = kx_SetObjectName(x(), t.c_str());
                              if (rc == 0) xName_ = t;
                              return rc;
                          },
                          t});
            cs.push_back({"copy", showText(t.c_str()), [=] { return kx_CopyObject(x(), t.c_str()) ? 0 : 1; }});
            if (type != 0) cs.push_back({"remark", showText(t.c_str()), [=] { return kx_SetObjectRemark(x(), t.c_str()); }});
        }
        cs.push_back({"name", "(null)", [=] { return kx_SetObjectName(x(), nullptr); }});
        cs.push_back({"name", "'P0' (taken)", [=] { return kx_SetObjectName(x(), "P0"); }});
        cs.push_back({"copy", "'P0' (taken)", [=] { return kx_CopyObject(x(), "P0") ? 0 : 1; }});
        if (type == 0) {
            // A comment's text is its string.
            for (const std::string &t : tx)
                cs.push_back({"comment text", showText(t.c_str()), [=] { return kx_SetObjectStr(x(), 0, t.c_str()); }});
            return;
        }
        cs.push_back({"remark", "(null)", [=] { return kx_SetObjectRemark(x(), nullptr); }});
        for (int32_t v : kInts) {
            cs.push_back({"colour", showInt(v), [=] { return kx_SetObjectColor(x(), v); }});
            cs.push_back({"visibility", showInt(v), [=] { return kx_SetObjectVis(x(), v); }});
            cs.push_back({"layer", showInt(v), [=] { return kx_SetObjectLayer(x(), v); }});
            cs.push_back({"locked", showInt(v), [=] { return kx_SetObjectLocked(x(), v); }});
        }
        for (int v : {3, 4, 5, 8, 16, -2})
            cs.push_back({"visibility", showInt(v), [=] { return kx_SetObjectVis(x(), v); }});
        for (double v : kReals) {
            cs.push_back({"unit weight", showReal(v), [=] { return kx_SetObjectUnitWt(x(), v); }});
            cs.push_back({"tolerance", showReal(v), [=] { return kx_SetObjectTolerance(x(), v); }});
        }
        attributeValueCases(cs, true, "attribute");

        // Integers of the pattern, one past them and before them.
        const int nInts = kx_NIntegers(x0);
        for (int i = 0; i < nInts; ++i)
            for (int32_t v : kInts)
                cs.push_back({"integer " + std::to_string(i), showInt(v), [=] { return kx_SetObjectInt(x(), i, v); }});
        for (int i : {nInts, nInts + 2, -1, INT_MAX})
            cs.push_back({"integer " + showInt(i), "1", [=] { return kx_SetObjectInt(x(), i, 1); }});
        int32_t div[6] = {0};
        int nDiv = 0;
        kx_GetObjectDivisions(x0, div, &nDiv);
        for (int k = 0; k < nDiv; ++k)
            for (int32_t v : {0, -1, 1, 500, 20000, INT_MAX}) {
                std::vector<int32_t> vals(div, div + nDiv);
                vals[size_t(k)] = v;
                cs.push_back({"divisions " + std::to_string(k), showInt(v), [=] {
                                  kx_SetObjectDivisions(x(), vals.data(), int(vals.size()));
                                  return 0;
                              }});
            }
        int32_t orient = 0;
        if (kx_GetObjectOrient(x0, &orient))
            for (int v : {0, 1, 2, -1})
                cs.push_back({"orientation", showInt(v), [=] { return kx_SetObjectOrient(x(), v) == 1 ? 0 : 1; }});

        // Strings.
        const int nStr = kx_NStrings(x0);
        for (int i = 0; i < nStr; ++i)
            for (const std::string &t : tx)
                cs.push_back({"string " + std::to_string(i), showText(t.c_str()),
                              [=] { return kx_SetObjectStr(x(), i, t.c_str()); }});
        for (int i : {nStr, -1})
            cs.push_back({"string " + showInt(i), "'a.3DA'", [=] { return kx_SetObjectStr(x(), i, "a.3DA"); }});

        // Reals: each value letter through each road.
        const int nReal = std::min(kx_NRealsAndRealSups(x0), 6);
        for (int n = 0; n < nReal; ++n) {
            int index = -1;
            char letter = 0;
            kx_PatternArgToItemIndex(x0, 0, n, &index, &letter);
            const std::string where = std::string(1, letter) + " " + std::to_string(n);
            for (double v : kReals) {
                cs.push_back({"real " + where, showReal(v), [=] { return kx_SetObjectReal(x(), n, v); }});
                cs.push_back({"real constant " + where, showReal(v),
                              [=] { return kx_SetObjectRealConstant(x(), n, v); }});
            }
            for (double v : {std::nan(""), -0.0, 1e-320, DBL_MAX}) {
                cs.push_back({"item (real) " + where, showReal(v), [=] {
                                  s_RealSupItem it{};
                                  it.kind = KXRS_LITERAL;
                                  it.value.real = v;
                                  return kx_SetObjectItem(x(), index, &it);
                              }});
                cs.push_back({"real by pattern " + where, showReal(v), [=] {
                                  s_RealSupItem it{};
                                  it.kind = KXRS_LITERAL;
                                  it.value.real = v;
                                  return kx_SetObjectRealSupUsingPattern(x(), n, &it);
                              }});
            }
            for (const char *s : {"V", "FML", "P0", "@self"})
                cs.push_back({"real by pattern " + where, std::string("real object ") + s, [=] {
                                  s_RealSupItem it{};
                                  it.kind = KXRS_REAL_SUPPORT;
                                  it.value.obj = std::strcmp(s, "@self") == 0 ? x() : O(s);
                                  return kx_SetObjectRealSupUsingPattern(x(), n, &it);
                              }});
        }
        const int nItems = kx_NRealSups(x0);
        for (double v : {1.5, std::nan("")}) {
            cs.push_back({"real past the end", showReal(v), [=] { return kx_SetObjectReal(x(), nItems, v); }});
            cs.push_back({"add real", showReal(v), [=] {
                              kx_AddReal(x(), v);
                              return 0;
                          }});
        }

        // Supports: each object letter through each road, with an object
        // of every subclass, the object itself, its dependent, the system
        // objects and null.
        std::vector<std::pair<std::string, std::function<kx_OBJ()>>> sups;
        std::set<char> seen;
        for (kx_OBJ o : pool_)
            if (seen.insert(kx_GetObjectSubClass(o)).second || kx_GetObjectClass(o) == KX_CLASS_REAL) {
                const std::string n = kx_GetObjectName(o);
                sups.push_back({n, [this, n] { return O(n.c_str()); }});
            }
        sups.push_back({"@self", [this] { return X(); }});
        sups.push_back({"@dependent", [this] { return O("DEP"); }});
        sups.push_back({"*", [] { return kx_DEFAULTOBJECT; }});
        sups.push_back({"*X=0", [] { return kx_PLANEX0OBJECT; }});
        sups.push_back({"*0", [] { return kx_BEAD0OBJECT; }});
        sups.push_back({"*EMPTY*", [] { return kx_INVALIDOBJECT; }});
        sups.push_back({"(null)", [] { return kx_OBJ(nullptr); }});
        const int nSup = std::min(kx_NUnrealSupports(x0), 6);
        for (int n = 0; n < nSup; ++n) {
            int index = -1;
            char letter = 0;
            kx_PatternArgToItemIndex(x0, 1, n, &index, &letter);
            const std::string where = std::string(1, letter) + " " + std::to_string(n);
            for (auto &[sn, s] : sups) {
                auto get = s;
                cs.push_back({"support " + where, sn, [=] { return kx_SetObjectUnreal(x(), n, get()); }});
                cs.push_back({"unreal support " + where, sn, [=] { return kx_SetObjectUnrealSup(x(), n, get()); }});
                cs.push_back({"nth support " + std::to_string(n), sn, [=] { return kx_SetObjectSup(x(), n, get()); }});
                cs.push_back({"item (support) " + where, sn, [=] {
                                  s_RealSupItem it{};
                                  it.kind = KXRS_SUPPORT;
                                  it.value.obj = get();
                                  return kx_SetObjectItem(x(), index, &it);
                              }});
                cs.push_back({"support by pattern " + where, sn, [=] {
                                  s_RealSupItem it{};
                                  it.kind = KXRS_SUPPORT;
                                  it.value.obj = get();
                                  return kx_SetObjectRealSupUsingPattern(x(), n, &it);
                              }});
            }
        }
        for (auto &[sn, s] : sups) {
            auto get = s;
            cs.push_back({"add support", sn, [=] { return kx_AddSupport(x(), get()); }});
            char pat[64] = {0};
            kx_GetTypePattern(type, pat);
            if (std::strchr(pat, 'v'))
                cs.push_back({"relabel", sn, [=] { return kx_SetObjectRelabel(x(), get()) == 1 ? 0 : 1; }});
        }
        if (kx_NSupports(x0) > 0)
            for (int fromEnd : {0, 1})
                cs.push_back({"remove support", "first, from end " + std::to_string(fromEnd), [=] {
                                  kx_OBJ s = nullptr;
                                  kx_GetObjectSup(x(), 0, &s);
                                  kx_RemoveSupport(x(), s, fromEnd);
                                  return 0;
                              }});
        cs.push_back({"trim to fixed", "", [=] {
                          kx_TrimSDARSToFixed(x());
                          return 0;
                      }});
        cs.push_back({"clear supports and reals", "", [=] { return kx_ClearObjectSDARS(x()); }});
        cs.push_back({"clear reals", "", [=] {
                          kx_ClearObjectFloats(x());
                          return 0;
                      }});

        // Lists: lengths, items and removals.
        const int lists = kx_NVLLists(type);
        for (int j = 0; j < lists; ++j) {
            int32_t size = 0;
            kx_GetObjectVLListSize(x0, j, &size);
            const std::string l = "list " + std::to_string(j);
            // (A length of a million stands for the larger ones: a writer
            // that walks a length its stores do not hold takes seconds for
            // INT_MAX.)
            for (int v : {-1, 0, 1, size + 1, 1 << 20, INT_MIN})
                cs.push_back({l + " length", showInt(v), [=] { return kx_SetObjectVLListSize(x(), j, v); }});
            // (An item far past the end, INT_MAX, is left out: the list grows
            // member by member, minutes for a million.)
            for (int item : {-1, 0, size, size + 2, 3000})
                cs.push_back({l + " item", showInt(item) + " (a copy of item 0)", [=] {
                                  return setItem(j, item, false);
                              }});
            cs.push_back({l + " item", "0 (its object members the object itself)", [=] { return setItem(j, 0, true); }});
            cs.push_back({l + " item", "0 (no members)", [=] {
                              SDAVLListItemMembers none{0, nullptr};
                              return kx_SetObjectVLListItem(x(), j, 0, &none);
                          }});
            for (int item : {-1, 0, size - 1, size})
                cs.push_back({l + " remove item", showInt(item), [=] { return kx_RemoveObjectVLListItem(x(), j, item); }});
            cs.push_back({l + " remove item", "every item", [=] {
                              int rc = 0;
                              for (int k = 0; k < size && rc == 0; ++k) rc = kx_RemoveObjectVLListItem(x(), j, 0);
                              return rc;
                          }});
        }
        for (int j : {-1, lists})
            cs.push_back({"list " + showInt(j) + " length", "1", [=] { return kx_SetObjectVLListSize(x(), j, 1); }});

        // Unit dimensions of reals.
        if (kx_GetObjectClass(x0) == KX_CLASS_REAL)
            for (int e : {0, 1, -1, 2, 127, -128})
                for (int p = 0; p < 4; ++p)
                    cs.push_back({"unit dimension " + std::to_string(p), showInt(e), [=] {
                                      s_UnitDimensions d{};
                                      kx_GetRealUnitDimensions(x(), &d);
                                      d.power[p] = int8_t(e);
                                      return kx_SetRealUnitDimensions(x(), d);
                                  }});

        // The type: within its subclass, and a few far off.
        std::vector<int> types = {-1, kx_NTypes(), 500, 0, kx_GetTypeNo("Variable"), kx_GetTypeNo("Formula"),
                                  kx_GetTypeNo("TMAbsRing"), type};
        for (int t = 0; t < kx_NTypes(); ++t)
            if (t != type && kx_GetTypeSubClass(t) == kx_GetTypeSubClass(type) &&
                kx_GetTypeClass(t) == kx_GetTypeClass(type)) {
                types.push_back(t);
                break;
            }
        for (int t : types) {
            const char *tn = kx_GetTypeName(t);
            cs.push_back({"type", tn ? tn : showInt(t), [=] { return kx_SetObjectType(x(), t); }});
        }
    }

    // Sets item `item` of list j to a copy of item 0 (with the object itself
    // in place of its object members when `self`).
    int setItem(int j, int item, bool self) {
        kx_OBJ x = X();
        const int n = kx_GetObjectVLListItemSize(x, j);
        std::vector<VLListItemMember> mem(static_cast<size_t>(n));
        SDAVLListItemMembers arr{0, nullptr};
        for (auto &m : mem) kx_AppendToSDAVLListItemMembers(&arr, &m);
        int rc = kx_GetObjectVLListItem(x, j, 0, &arr);
        std::vector<std::string> keep;
        if (rc == 0) {
            keep.reserve(mem.size());
            for (auto &m : mem)
                if (m.kind == 1) {
                    keep.push_back(m.value.s ? m.value.s : "");
                    m.value.s = keep.back().data();
                } else if (m.kind == 2 && self && m.value.item.kind == KXRS_SUPPORT) {
                    m.value.item.value.obj = x;
                }
            rc = kx_SetObjectVLListItem(x, j, item, &arr);
        }
        kx_RedimSDAVLListItemMembers(&arr, 0);
        return rc;
    }
};

// ---------------------------------------------------------------------------
// The parent: one child a type (and one for the model settings), four at a
// time; a child that crashes or stops answering is reported at the case it
// announced last and started again after it.

struct Child {
    int type = 0;
    pid_t pid = -1;
    int fd = -1;
    std::string buf;
    int lastCase = -1;
    std::string lastSlot, lastValue;
    std::chrono::steady_clock::time_point heard = std::chrono::steady_clock::now();
};

struct Results {
    std::map<std::string, std::vector<std::string>> failures; // what -> types
    std::set<std::string> notBuilt; // types not driven, and notes on how they were built
    long cases = 0;
    std::map<std::string, long> slotCases; // slot -> cases
    std::map<std::string, std::map<int, long>> refusals; // slot -> code -> cases
    std::map<std::string, long> nameCodes;               // refused names the reader reports otherwise
};

std::string typeLabel(int type) { return type < 0 ? "(model)" : kx_GetTypeName(type) ? kx_GetTypeName(type) : "?"; }

Child spawn(int type, int from) {
    int p[2];
    if (pipe(p) != 0) return {};
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
        // A case that asks for a huge allocation fails rather than
        // exhausting the machine.
        rlimit lim{size_t(4) << 30, size_t(4) << 30};
        setrlimit(RLIMIT_AS, &lim);
#endif
        Sweep sweep(type, p[1]);
        const int n = sweep.run(from);
        const std::string end = "N\t" + std::to_string(n) + "\n";
        if (write(p[1], end.data(), end.size()) < 0) _exit(3);
        _exit(0);
    }
    close(p[1]);
    Child c;
    c.type = type;
    c.pid = pid;
    c.fd = p[0];
    fcntl(c.fd, F_SETFL, O_NONBLOCK);
    return c;
}

void takeLine(Child &c, const std::string &line, Results &r, std::set<std::pair<int, std::string>> &slots) {
    std::vector<std::string> f;
    size_t a = 0;
    for (;;) {
        const size_t t = line.find('\t', a);
        f.push_back(line.substr(a, t == std::string::npos ? std::string::npos : t - a));
        if (t == std::string::npos) break;
        a = t + 1;
    }
    if (f[0] == "C" && f.size() >= 4) {
        c.lastCase = std::atoi(f[1].c_str());
        c.lastSlot = f[2];
        c.lastValue = f[3];
        ++r.cases;
        // Slots grouped without their positions, for the table's size.
        std::string slot = f[2];
        while (!slot.empty() && (std::isdigit(static_cast<unsigned char>(slot.back())) || slot.back() == ' ' ||
                                 slot.back() == '-'))
            slot.pop_back();
        r.slotCases[slot]++;
        slots.insert({c.type, f[2]});
    } else if (f[0] == "F" && f.size() >= 5) {
        r.failures[f[1] + " = " + f[2] + " [" + f[3] + "]: " + f[4]].push_back(typeLabel(c.type));
    } else if (f[0] == "I" && f.size() >= 4) {
        r.nameCodes[f[1] + ": refused with " + f[2] + ", the reader gives " + f[3]]++;
    } else if (f[0] == "R" && f.size() >= 3) {
        std::string slot = f[1];
        while (!slot.empty() && (std::isdigit(static_cast<unsigned char>(slot.back())) || slot.back() == ' ' ||
                                 slot.back() == '-'))
            slot.pop_back();
        r.refusals[slot][std::atoi(f[2].c_str())]++;
    } else if (f[0] == "B" && f.size() >= 2) {
        r.notBuilt.insert(typeLabel(c.type) + ": " + f[1]);
    }
}

// Not yet run with the suite: the classes it still lists (supports the
// letter refuses, appends past a pattern with no list, fixed arguments
// removed below what the record needs, a Variable of other units as a
// support, list lengths on types with several lists, a Formula's unit
// dimensions) are being closed; run it by name with
// --gtest_also_run_disabled_tests.
TEST(RoundTripSweep, DISABLED_EveryValueASetterTakesIsCarriedByTheModelFile) {
    kx_AccessInit(nullptr);
    std::vector<int> todo = {-1};
    for (int t = 0; t < kx_NTypes(); ++t) todo.push_back(t);
    if (const char *only = std::getenv("KX_SWEEP_TYPE")) todo = {kx_GetTypeNo(only)};
    kx_AccessDone();
    if (std::getenv("KX_SWEEP_NOFORK")) {
        // One row in this process, its lines on the standard output (for a
        // debugger).
        Sweep(todo.front(), 1).run(0);
        return;
    }

    Results r;
    std::set<std::pair<int, std::string>> slots;
    std::vector<Child> running;
    std::vector<std::pair<int, int>> queue; // type, first case
    for (int t : todo) queue.push_back({t, 0});
    std::map<int, int> restarts;
    const int parallel = 4;
    while (!queue.empty() || !running.empty()) {
        while (!queue.empty() && int(running.size()) < parallel) {
            running.push_back(spawn(queue.front().first, queue.front().second));
            queue.erase(queue.begin());
        }
        std::vector<pollfd> fds;
        for (auto &c : running) fds.push_back({c.fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 1000);
        for (size_t i = 0; i < running.size();) {
            Child &c = running[i];
            char b[65536];
            ssize_t n;
            bool eof = false, got = false;
            while ((n = read(c.fd, b, sizeof b)) > 0) {
                c.buf.append(b, size_t(n));
                got = true;
            }
            if (n == 0) eof = true;
            size_t nl;
            while ((nl = c.buf.find('\n')) != std::string::npos) {
                takeLine(c, c.buf.substr(0, nl), r, slots);
                c.buf.erase(0, nl + 1);
            }
            if (got) c.heard = std::chrono::steady_clock::now();
            // A case that gives no sign for a minute hangs (a guard against
            // a hang only: no case is judged by its time).
            const bool hung = !eof && std::chrono::steady_clock::now() - c.heard > std::chrono::seconds(60);
            if (hung) kill(c.pid, SIGKILL);
            if (eof || hung) {
                int status = 0;
                waitpid(c.pid, &status, 0);
                close(c.fd);
                const bool clean = !hung && WIFEXITED(status) && WEXITSTATUS(status) == 0;
                if (!hung && WIFEXITED(status) && WEXITSTATUS(status) == 7) {
                    // The journal shut down (reported by the child): go on
                    // after the case in a new process.
                    if (++restarts[c.type] <= 400) queue.push_back({c.type, c.lastCase + 1});
                } else if (!clean) {
                    std::string how = hung ? "hangs (no answer in 60 s)"
                                           : WIFSIGNALED(status) ? "crashes (signal " + std::to_string(WTERMSIG(status)) + ")"
                                                                 : "ends the process (" + std::to_string(WEXITSTATUS(status)) + ")";
                    r.failures[c.lastSlot + " = " + c.lastValue + " [set]: " + how].push_back(typeLabel(c.type));
                    if (c.lastCase >= 0 && ++restarts[c.type] <= 40) queue.push_back({c.type, c.lastCase + 1});
                }
                running.erase(running.begin() + long(i));
            } else {
                ++i;
            }
        }
    }

    std::set<std::string> slotNames;
    for (auto &[t, s] : slots) slotNames.insert(s);
    std::printf("Round-trip sweep: %zu rows (194 types and the model) x %zu slots in all (%zu type-slot pairs), "
                "%ld cases\n",
                todo.size(), slotNames.size(), slots.size(), r.cases);
    for (auto &[slot, n] : r.slotCases) {
        std::string codes;
        for (auto &[code, k] : r.refusals[slot]) codes += " " + std::to_string(code) + "x" + std::to_string(k);
        std::printf("  %-36s %6ld cases; refused with%s\n", slot.c_str(), n, codes.empty() ? " none" : codes.c_str());
    }
    for (const std::string &s : r.notBuilt) std::printf("as built: %s\n", s.c_str());
    // The setter names the fault (29, a bad character); the reader, which
    // meets the name inside a record, often reports what it trips over next.
    for (auto &[what, n] : r.nameCodes) std::printf("name %s (%ld types)\n", what.c_str(), n);
    size_t broken = 0, printed = 0;
    const bool all = std::getenv("KX_SWEEP_ALL") != nullptr;
    for (auto &[what, types] : r.failures) {
        broken += types.size();
        if (!all && ++printed > 3000) continue;
        std::string ts;
        for (size_t i = 0; i < types.size(); ++i) {
            if (i == 12) {
                ts += " ... (" + std::to_string(types.size()) + " types)";
                break;
            }
            ts += (i ? ", " : "") + types[i];
        }
        std::printf("BROKEN %s\n    in %s\n", what.c_str(), ts.c_str());
    }
    if (printed > 3000)
        std::printf("... and %zu more distinct failures (KX_SWEEP_ALL=1 prints every one; KX_SWEEP_TYPE=name and "
                    "KX_SWEEP_SLOT=slot|slot narrow the table)\n",
                    printed - 3000);
    EXPECT_TRUE(r.notBuilt.empty());
    EXPECT_EQ(broken, 0u) << r.failures.size() << " distinct failures";
}

} // namespace
