// Every kernel writer of outside files that takes objects, given one object
// of every type that the sweep models hold and of every type an IGES read of
// them makes (lightweight NURBS off and on), in every state a writer meets
// an object in:
// - "iges": straight from the IGES file, as the reader leaves it (a
//   B-spline patch keeps only its exact form, its point table owed);
// - "read": straight from its model file, nothing evaluated (for the types
//   an IGES read makes, that read saved as a model file);
// - "owed": evaluated, then its tables owed (and the form tables of every
//   evaluated object of its model dropped as a reader drops them);
// - "streamed": owed so, then deleted and brought back by the undo journal,
//   which restores it from its object stream;
// - "budget": owed so, then written under a table budget of one byte;
// - "budget, invalid": evaluated, then invalidated and written under a
//   table budget of one byte.
// The rule, stated once: the file (and the writer's answer) from the object
// in a state equals the file from the same object evaluated
// (kx_ForceValidTable, then every table owed in its model made), numbers to
// 1e-9 of their size, the dates and times the writers take from the clock
// blanked; under the budget the writer answers its failure code (those that
// answer what they wrote: nothing) or writes that same file. Every model is
// loaded (or read) afresh for each write, so that no write meets what
// another evaluated or kept. Every case that breaks the rule is printed and
// fails the test, but for a short list of known cases printed with their
// reason; the table's size is printed with it. A crash names its case.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "support/clock_texts.h"
#include "support/sweep_models.h"
#include "support/table_states.h"

namespace {

// What a write gave: the writer's answer, whether that answer is its
// success, and the file's text.
struct Output {
    int rc = 0;
    bool ok = true;
    std::string text;
};

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using Call = std::function<int(FILE *)>;

// A writer to an open stream: the stream is a file of the sweep's folder,
// read back whole after the call.
Output toStream(const std::string &path, const Call &call, const std::function<bool(int)> &ok) {
    Output out;
    FILE *f = std::fopen(path.c_str(), "w+b");
    if (!f) {
        out.rc = -999;
        out.ok = false;
        return out;
    }
    out.rc = call(f);
    std::fclose(f);
    out.ok = ok(out.rc);
    out.text = readFile(path);
    std::remove(path.c_str());
    return out;
}

// A writer that makes its file at a path: the file, or "(no file)".
Output atPath(const std::string &path, const std::function<int(const char *)> &call,
              const std::function<bool(int)> &ok) {
    std::remove(path.c_str());
    Output out;
    out.rc = call(path.c_str());
    out.ok = ok(out.rc);
    std::ifstream probe(path);
    out.text = probe ? readFile(path) : "(no file)";
    std::remove(path.c_str());
    return out;
}

int classOf(kx_OBJ o) { return kx_GetObjectClass(o); }
bool any(kx_OBJ) { return true; }
bool isCurve(kx_OBJ o) { return classOf(o) == KX_CLASS_CURVE; }
bool isSurface(kx_OBJ o) { return classOf(o) == KX_CLASS_SURFACE; }
bool isMeshLike(kx_OBJ o) {
    const int c = classOf(o);
    return c == KX_CLASS_SURFACE || c == KX_CLASS_COMPOSITE || c == KX_CLASS_TRIMESH;
}
bool isSolidLike(kx_OBJ o) { return classOf(o) == KX_CLASS_SOLID || classOf(o) == KX_CLASS_SURFACE; }
bool isNbsClass(kx_OBJ o) {
    const int c = classOf(o);
    return c == KX_CLASS_POINT || c == KX_CLASS_CURVE || c == KX_CLASS_SURFACE || c == KX_CLASS_PLANE;
}
bool isContours(kx_OBJ o) { return classOf(o) == KX_CLASS_CONTOURS; }

bool zero(int rc) { return rc == 0; }
bool nonNegative(int rc) { return rc >= 0; }
// The writers that answer what they wrote (facets, elements, lines): none
// is their answer that nothing was written.
bool wroteSome(int rc) { return rc > 0; }

std::string fmt(const char *format, double v) {
    char b[64];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

// The finite-element resolution's nodes and elements as text; the number
// of objects it accepted, or its nonzero result negated.
int resolveToText(const SDAP *list, FILE *f) {
    SDAP accepted{0, nullptr};
    s_Array nodes, elements;
    kx_InitializeArray(&nodes, kx_ARRAY_DOUBLE);
    kx_InitializeArray(&elements, kx_ARRAY_INT);
    int parts = 0;
    const int rc = kx_ResolveFiniteElements(list, 0, 1, 1e-6, &accepted, &parts, &nodes, &elements);
    const int taken = accepted.count;
    std::fprintf(f, "accepted %d parts %d\n", taken, parts);
    for (int n = 1; nodes.nDim && n <= kx_UBound(&nodes, 1); ++n) {
        for (int k = 0; k < 3; ++k) {
            double v = 0;
            kx_GetArray(&nodes, n, k, &v);
            std::fprintf(f, " %.17g", v);
        }
        std::fputc('\n', f);
    }
    for (int e = 1; elements.nDim && e <= kx_UBound(&elements, 1); ++e) {
        for (int k = 0; k < 5; ++k) {
            int32_t v = 0;
            kx_GetArray(&elements, e, k, &v);
            std::fprintf(f, " %d", v);
        }
        std::fputc('\n', f);
    }
    kx_RedimSDAP(&accepted, 0);
    kx_Redim(&nodes, 0);
    kx_Redim(&elements, 0);
    return rc == 0 ? taken : -std::abs(rc);
}

struct Writer {
    const char *name;
    const char *takes;
    std::function<bool(kx_OBJ)> applies;
    // Writes the object into a file of the folder.
    std::function<Output(kx_OBJ, const std::string &dir)> write;
};

// One object in a list of each kind the writers take.
struct Lists {
    SDAH h{0, nullptr};
    SDAP p{0, nullptr};
    explicit Lists(kx_OBJ o) {
        kx_AppendToSDAH(&h, o);
        kx_AppendToSDAP(&p, o);
    }
    ~Lists() {
        kx_RedimSDAH(&h, 0);
        kx_RedimSDAP(&p, 0);
    }
    Lists(const Lists &) = delete;
    Lists &operator=(const Lists &) = delete;
};

const std::vector<Writer> &writers() {
    static const std::vector<Writer> w = {
        {"DXF R12", "any object", any,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return toStream(
                 dir + "/out.dxf", [&](FILE *f) { return kx_WriteDXFofList(f, &l.h, 0xFFFF, 2, 0, 0, 0, 1); },
                 zero);
         }},
        {"DXF R2000 meshes", "any object", any,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return toStream(
                 dir + "/out.dxf", [&](FILE *f) { return kx_WriteDXFofList(f, &l.h, 0xFFFF, 1, 1, 0, 3, 0); },
                 zero);
         }},
        {"DXF curve", "curves and snakes", isCurve,
         [](kx_OBJ o, const std::string &dir) {
             return toStream(
                 dir + "/out.dxf",
                 [&](FILE *f) {
                     int handle = 100;
                     kx_DXFWriteCurve(f, o, "HULL", 1, &handle);
                     return handle;
                 },
                 nonNegative);
         }},
        {"IGES", "any object", any,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return atPath(
                 dir + "/out.igs",
                 [&](const char *path) {
                     IGESOutputParameters p;
                     kx_InitIGESOutputParameters(&p);
                     p.model = kx_GetObjectModel(o);
                     p.objects = l.h;
                     p.fileName = path;
                     p.productText = "Vesmar";
                     p.nameProperties = 1;
                     return kx_WriteIGES(&p);
                 },
                 [](int rc) { return rc == 1; });
         }},
        {"STEP", "surfaces", isSurface,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return atPath(
                 dir + "/out.stp", [&](const char *path) { return kx_WriteSTEP(path, &l.h, 0, 0.001, 0); },
                 zero);
         }},
        {"STL", "surfaces", isMeshLike,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return toStream(
                 dir + "/out.stl", [&](FILE *f) { return kx_WriteSTL(&l.h, f, f, 1, 0); }, wroteSome);
         }},
        {"OBJ", "surfaces, composites, meshes", isMeshLike,
         [](kx_OBJ o, const std::string &dir) {
             return toStream(
                 dir + "/out.obj", [&](FILE *f) { return kx_WriteOBJForObject(o, 2, 2, 0, f); }, zero);
         }},
        {"finite elements", "surfaces, composites, meshes", isMeshLike,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return toStream(dir + "/out.fe", [&](FILE *f) { return resolveToText(&l.p, f); }, wroteSome);
         }},
        {"PNL", "surfaces, composites, meshes", isMeshLike,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return toStream(
                 dir + "/out.pnl", [&](FILE *f) { return kx_WritePNL(&l.p, 0, 0, 1e-6, "SWEEP", f); },
                 wroteSome);
         }},
        {"NTL", "surfaces, composites, meshes", isMeshLike,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return toStream(
                 dir + "/out.ntl", [&](FILE *f) { return kx_WriteNTL(&l.p, 0, 1, 1e-6, nullptr, f); },
                 wroteSome);
         }},
        {"PAN", "surfaces, composites, meshes", isMeshLike,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return toStream(
                 dir + "/out.pan", [&](FILE *f) { return kx_WritePAN(&l.p, 0, 0, 1e-6, nullptr, f); },
                 wroteSome);
         }},
        {"Gambit neutral", "solids (surfaces refused)", isSolidLike,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             double tol = 0;
             Output out = toStream(
                 dir + "/out.neu",
                 [&](FILE *f) { return kx_WriteNEU(&l.p, 0, "SWEEP", "Vesmar", "1", f, &tol); }, zero);
             out.text += "tolerance " + fmt("%.17g", tol);
             return out;
         }},
        {"RUL", "surfaces", isSurface,
         [](kx_OBJ o, const std::string &dir) {
             return toStream(
                 dir + "/out.rul",
                 [&](FILE *f) {
                     const int a = kx_WriteRULForObject(f, o, 1);
                     return a ? a : kx_WriteRULForObject(f, o, 2);
                 },
                 zero);
         }},
        {"PLX", "surfaces", isSurface,
         [](kx_OBJ o, const std::string &dir) {
             return atPath(
                 dir + "/out.plx",
                 [&](const char *path) {
                     const int h = kx_WritePLXHeader(path, "sweep", 1, kx_GetObjectModel(o));
                     return h ? 1000 + h : kx_WritePLX(path, o, 0.5, 0, 0.2, 3, 0, 4);
                 },
                 zero);
         }},
        {"SMS", "curves", isCurve,
         [](kx_OBJ o, const std::string &dir) {
             Lists l(o);
             return toStream(
                 dir + "/out.sms",
                 [&](FILE *f) { return kx_WriteSMS(f, kx_GetObjectModel(o), &l.h, 0.001, 7); }, zero);
         }},
        {"NBS", "points, curves, surfaces, planes", isNbsClass,
         [](kx_OBJ o, const std::string &dir) {
             double deviation = 0;
             Output out = toStream(
                 dir + "/out.nbs",
                 [&](FILE *f) { return kx_WriteNBSForObject(f, o, 0, 0.001, 0, &deviation); },
                 [](int rc) { return rc == 0 || rc == 246; });
             out.text += "deviation " + fmt("%.9g", deviation);
             return out;
         }},
        {"PAT", "surfaces", isSurface,
         [](kx_OBJ o, const std::string &dir) {
             return toStream(
                 dir + "/out.pat",
                 [&](FILE *f) { return kx_WritePATForObject(kx_GetObjectModel(o), o, 0, 1, 1, f); },
                 wroteSome);
         }},
        {"UTP", "surfaces, composites, meshes", isMeshLike,
         [](kx_OBJ o, const std::string &dir) {
             return toStream(dir + "/out.utp", [&](FILE *f) { return kx_WriteUTPForObject(o, f); }, zero);
         }},
        {"GR", "solids", [](kx_OBJ o) { return classOf(o) == KX_CLASS_SOLID; },
         [](kx_OBJ o, const std::string &dir) {
             return toStream(
                 dir + "/out.gr", [&](FILE *f) { return kx_WriteGRForObject(kx_GetObjectModel(o), o, 0, 0, f); },
                 wroteSome);
         }},
        {"offsets", "contours (of the whole model)", isContours,
         [](kx_OBJ o, const std::string &dir) {
             return atPath(
                 dir + "/out.ofe",
                 [&](const char *path) { return kx_ExportOffsetFile(kx_GetObjectModel(o), 0, 1, 0, path); },
                 zero);
         }},
    };
    return w;
}

// Where an object comes from: a sweep model file, or the IGES file the
// sweep model was written to, read with lightweight NURBS off or on (and
// that read saved as a model file beside it).
struct Source {
    std::string file;
    int iges = -1; // -1 a model file; else the lightweight flag of the read
    std::string saved; // the IGES read saved as a model file
    kx_MODEL load() const {
        return iges < 0 ? kxtest::loadSweepModel(file) : kxtest::readIgesModel(file, iges);
    }
    kx_MODEL loadModelFile() const { return kxtest::loadSweepModel(iges < 0 ? file : saved); }
};

void evaluateAll(kx_MODEL m) {
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        kx_ForceValidTable(o);
}

enum State { IGES_READ, MODEL_READ, OWED, STREAMED, BUDGET, BUDGET_INVALID, NSTATES };
const char *stateName(State s) {
    static const char *const names[] = {"iges", "read", "owed", "streamed", "budget", "budget, invalid"};
    return names[s];
}

// A private folder, in memory where the system has one, removed afterwards.
struct MemoryFolder {
    std::string dir;
    MemoryFolder() {
        for (const char *base : {"/dev/shm", "/tmp"}) {
            std::string t = std::string(base) + "/kxsweepXXXXXX";
            if (mkdtemp(t.data())) {
                dir = t;
                break;
            }
        }
    }
    ~MemoryFolder() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
};

// The case a crash happened in, written by the signal handler.
char gCase[512];
struct sigaction gOldSegv, gOldBus, gOldFpe, gOldAbrt;
void onCrash(int sig) {
    static const char head[] = "\nwriters sweep: crashed in ";
    (void)!write(2, head, sizeof head - 1);
    (void)!write(2, gCase, std::strlen(gCase));
    (void)!write(2, "\n", 1);
    // Back to the handler that stood before (the sanitizer's, or the
    // default): the fault repeats when this returns.
    sigaction(sig, sig == SIGSEGV ? &gOldSegv : sig == SIGBUS ? &gOldBus : sig == SIGFPE ? &gOldFpe : &gOldAbrt,
              nullptr);
    if (sig == SIGABRT) raise(sig);
}
struct CrashNames {
    CrashNames() {
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = onCrash;
        sigaction(SIGSEGV, &sa, &gOldSegv);
        sigaction(SIGBUS, &sa, &gOldBus);
        sigaction(SIGFPE, &sa, &gOldFpe);
        sigaction(SIGABRT, &sa, &gOldAbrt);
    }
    ~CrashNames() {
        sigaction(SIGSEGV, &gOldSegv, nullptr);
        sigaction(SIGBUS, &gOldBus, nullptr);
        sigaction(SIGFPE, &gOldFpe, nullptr);
        sigaction(SIGABRT, &gOldAbrt, nullptr);
    }
};

// The first line where two files differ, both sides shown.
std::string firstDifference(const std::string &want, const std::string &got) {
    size_t i = 0;
    while (i < want.size() && i < got.size() && want[i] == got[i])
        ++i;
    const size_t a = want.rfind('\n', i == 0 ? 0 : i - 1);
    const size_t from = a == std::string::npos ? 0 : a + 1;
    auto line = [&](const std::string &s) {
        const size_t e = s.find('\n', from);
        std::string l = from < s.size() ? s.substr(from, (e == std::string::npos ? s.size() : e) - from) : "";
        if (l.size() > 90) l = l.substr(0, 90) + "...";
        for (char &c : l)
            if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '.';
        return "\"" + l + "\"";
    };
    return "at byte " + std::to_string(i) + " of " + std::to_string(want.size()) + "/" +
           std::to_string(got.size()) + ": " + line(got) + ", evaluated " + line(want);
}

// Whether two files say the same: their words alike and their numbers
// alike to 1e-9 of their size (a table made again, or a point evaluated from
// the exact form where the table stood, may differ in the last bits).
bool numberStarts(const std::string &t, size_t i) {
    auto digit = [&](size_t k) { return k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])); };
    if (digit(i)) return true;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        return digit(i + 1) || (i + 2 < t.size() && t[i + 1] == '.' && digit(i + 2));
    return i < t.size() && t[i] == '.' && digit(i + 1);
}

bool sameText(const std::string &a, const std::string &b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (numberStarts(a, i) && numberStarts(b, j)) {
            char *ea = nullptr, *eb = nullptr;
            const double x = std::strtod(a.c_str() + i, &ea), y = std::strtod(b.c_str() + j, &eb);
            const size_t na = size_t(ea - (a.c_str() + i)), nb = size_t(eb - (b.c_str() + j));
            if (na > 0 && nb > 0) {
                if (!(std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)})) &&
                    !(std::isnan(x) && std::isnan(y)))
                    return false;
                i += na;
                j += nb;
                continue;
            }
        }
        if (a[i] != b[j]) return false;
        // Runs of blanks pad numbers to their columns.
        if (a[i] == ' ') {
            while (i < a.size() && a[i] == ' ')
                ++i;
            while (j < b.size() && b[j] == ' ')
                ++j;
            continue;
        }
        ++i;
        ++j;
    }
    return i == a.size() && j == b.size();
}

// The text without its IGES global section (and the terminate line, which
// counts its lines).
std::string withoutGlobal(const std::string &t) {
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        size_t e = t.find('\n', i);
        if (e == std::string::npos) e = t.size();
        const std::string line = t.substr(i, e - i);
        if (!(line.size() >= 80 && (line[72] == 'G' || line[72] == 'T')))
            out += line + "\n";
        i = e + 1;
    }
    return out;
}

// The cases known to write otherwise, each with its reason.
bool isDxf(const std::string &writer) { return writer.rfind("DXF", 0) == 0; }

const char *known(const std::string &writer, const std::string &type, State s, const Output &want,
                  const Output &got) {
    const bool budget = s == BUDGET || s == BUDGET_INVALID;
    if (writer == "IGES" && (s == IGES_READ || s == MODEL_READ) && got.rc == want.rc &&
        sameText(withoutGlobal(want.text), withoutGlobal(got.text)))
        return "the global section's resolution and largest coordinate come from the model's box as it "
               "stands: the extent stored in the file before anything is evaluated, the box of what was "
               "evaluated after";
    if (budget && isDxf(writer))
        return "the DXF writers have no failure answer: an object whose tables cannot be made is left out, "
               "and a line whose derivative tables cannot be made is drawn through its table points only";
    if (budget && writer == "STEP")
        return "STEP leaves out a surface it cannot convert and answers 0, as it does for a trimmed surface";
    if (budget && type == "CLoftSurf" && (writer == "RUL" || writer == "PLX" || writer == "NBS"))
        return "the surface's guests (snakes, magnets) whose tables cannot be made are left out of its "
               "section, as guests in error are";
    if (budget && type == "EdgeSnake" && writer == "IGES")
        return "the host's Hermite tables cannot be made: the edge is written as the fit of the snake's own "
               "table within the tolerance in place of the host's edge spline";
    if (budget && type == "CopySurf" && writer == "PLX")
        return "the links' geodesics are traced without the surface's tables: their lengths differ in the "
               "fifth figure";
    return nullptr;
}

struct Sweep {
    std::vector<std::string> findings, knownCases;
    std::set<std::string> types;
    std::map<std::string, int> written; // per writer
    std::set<std::pair<std::string, std::string>> cells; // (writer, type) pairs written
    int cases = 0, budgetFailures = 0;

    void check(const Writer &w, const std::string &type, State s, const Output &want,
               const Output &got) {
        ++cases;
        ++written[w.name];
        cells.insert({w.name, type});
        const bool budget = s == BUDGET || s == BUDGET_INVALID;
        const bool same = got.rc == want.rc && (got.text == want.text || sameText(want.text, got.text));
        if (same) return;
        if (budget && !got.ok) {
            ++budgetFailures;
            return;
        }
        const std::string line = std::string(w.name) + ", " + type + " (" + stateName(s) + "): answer " +
                                 std::to_string(got.rc) + ", evaluated " + std::to_string(want.rc) + "; " +
                                 (got.text == want.text ? "same file" : firstDifference(want.text, got.text));
        if (const char *why = known(w.name, type, s, want, got))
            knownCases.push_back(line + "\n      known: " + why);
        else
            findings.push_back(line);
    }
};

// Puts the object of the model just read in the state: the object, or
// null when the state cannot be had.
kx_OBJ putInState(kx_MODEL m, const std::string &name, State s) {
    kx_OBJ o = kx_GetObjectFromName(m, name.c_str());
    if (!o) return nullptr;
    kx_ForceValidTable(o);
    switch (s) {
    case OWED:
    case BUDGET:
    case STREAMED:
        for (kx_OBJ x = kx_GetModelFirstObj(m); x; x = kx_GetObjectNextObj(x))
            kxt_DropFormTables(x);
        kxtest::oweTables(o);
        return s == STREAMED ? kxtest::streamedBack(m, name.c_str()) : o;
    case BUDGET_INVALID:
        kx_InvalidateObjectAndDependencies(o);
        return o;
    default:
        return nullptr;
    }
}

// Every table owed by an evaluated object of the model made, through the
// getters that make them.
void makeOwedTables(kx_MODEL m) {
    for (kx_OBJ x = kx_GetModelFirstObj(m); x; x = kx_GetObjectNextObj(x)) {
        if (!kx_GetObjectValid(x) || kx_GetObjectError(x)) continue;
        int a = 0, b = 0;
        if (kx_GetObjectClass(x) == KX_CLASS_SURFACE) kx_GetSurfaceTable(x, &a, &b);
        if (kx_GetObjectClass(x) == KX_CLASS_CURVE && kx_GetObjectSubClass(x) != 'N') kx_GetCurveTable(x, &a);
        if (kx_GetObjectSubClass(x) == 'n') kx_GetSnakeTable(x, &a);
    }
}

// The writes of one object in every writer that takes it.
using Outputs = std::map<const Writer *, Output>;

// A writer's file with the dates it takes from the clock blanked.
Output clockFreeWrite(const Writer &w, kx_OBJ o, const std::string &dir) {
    Output out = w.write(o, dir);
    out.text = kxtest::withoutClock(out.text);
    return out;
}

// The objects of one source, one of each type not met before.
struct Group {
    Source src;
    std::vector<std::pair<std::string, std::string>> items; // (name, type)
};

// The files of each object of the group evaluated (kx_ForceValidTable, then
// every table owed in its model made), the model loaded by load afresh for
// each write.
std::vector<Outputs> evaluatedOutputs(const Group &g, const std::function<kx_MODEL()> &load,
                                      const std::string &dir) {
    std::vector<Outputs> want(g.items.size());
    for (size_t i = 0; i < g.items.size(); ++i)
        for (const Writer &w : writers()) {
            kx_MODEL m = load();
            if (!m) continue;
            kx_OBJ o = kx_GetObjectFromName(m, g.items[i].first.c_str());
            if (o) {
                kx_ForceValidTable(o);
                makeOwedTables(m);
            }
            if (o && w.applies(o)) {
                std::snprintf(gCase, sizeof gCase, "%s, %s (evaluated)", w.name, g.items[i].second.c_str());
                want[i][&w] = clockFreeWrite(w, o, dir);
            }
            kx_DestroyModel(m);
        }
    return want;
}

TEST(WritersSweep, EveryWriterWritesAsOfTheEvaluatedObjectInEveryState) {
    kxtest::SweepModelsScope scope;
    // The files go to a folder in memory where the system has one: the
    // IGES, STEP and offsets writers make each file durable before they
    // rename it over its name.
    MemoryFolder tmp;
    CrashNames crashNames;
    kx_SetDateTimeStamp("01-Jan-2000  00:00:00");
    Sweep sweep;

    // The objects: one of each type of the sweep models, then one of each
    // type an IGES read of them makes.
    std::vector<Group> groups;
    std::set<int> seen;
    std::set<std::pair<int, int>> seenIges; // (lightweight, type)
    int igesFiles = 0;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        kx_MODEL ref = kxtest::loadSweepModel(file);
        ASSERT_NE(ref, nullptr) << file;
        evaluateAll(ref);
        Group g{{file, -1, ""}, {}};
        for (kx_OBJ o = kx_GetModelFirstObj(ref); o; o = kx_GetObjectNextObj(o)) {
            const int t = kx_GetObjectType(o);
            if (t == 0 || seen.count(t) || !kx_GetObjectValid(o) || kx_GetObjectError(o)) continue;
            seen.insert(t);
            g.items.push_back({kx_GetObjectName(o), kx_GetTypeName(t)});
        }
        if (!g.items.empty()) groups.push_back(g);
        const std::string igs = tmp.path("model" + std::to_string(igesFiles++) + ".igs");
        kxtest::writeModelIges(ref, igs);
        kx_DestroyModel(ref);
        for (int lightweight : {0, 1}) {
            kx_MODEL m = kxtest::readIgesModel(igs, lightweight);
            if (!m) continue;
            const std::string saved = tmp.path("model" + std::to_string(igesFiles) + "_" +
                                               std::to_string(lightweight) + ".vz2");
            EXPECT_EQ(kx_SaveModelToFile(saved.c_str(), m, 0, 0), 0) << saved;
            Group gi{{igs, lightweight, saved}, {}};
            for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o)) {
                const int t = kx_GetObjectType(o);
                if (t == 0 || seenIges.count({lightweight, t})) continue;
                seenIges.insert({lightweight, t});
                gi.items.push_back({kx_GetObjectName(o), std::string(kx_GetTypeName(t)) +
                                                             (lightweight ? " (IGES, lightweight)" : " (IGES)")});
            }
            kx_DestroyModel(m);
            if (!gi.items.empty()) groups.push_back(gi);
        }
    }

    int stateCases[NSTATES] = {};
    const std::string dir = tmp.dir;
    for (const Group &g : groups) {
        const bool iges = g.src.iges >= 0;
        for (const auto &item : g.items)
            sweep.types.insert(item.second);
        // The files from each object with every object of its model
        // evaluated: of the model it is read into, and (for an IGES read)
        // of that model saved and read back.
        std::vector<Outputs> want = evaluatedOutputs(g, [&] { return g.src.load(); }, dir);
        std::vector<Outputs> wantSaved =
            iges ? evaluatedOutputs(g, [&] { return g.src.loadModelFile(); }, dir) : want;
        for (int s = 0; s < NSTATES; ++s) {
            const State state = State(s);
            if (state == IGES_READ && !iges) continue;
            const bool read = state == IGES_READ || state == MODEL_READ;
            for (size_t i = 0; i < g.items.size(); ++i) {
                const std::string &name = g.items[i].first, &type = g.items[i].second;
                for (const auto &[w, wanted] : (state == MODEL_READ ? wantSaved : want)[i]) {
                    std::snprintf(gCase, sizeof gCase, "%s, %s (%s)", w->name, type.c_str(), stateName(state));
                    kx_MODEL m = state == MODEL_READ ? g.src.loadModelFile() : g.src.load();
                    kx_OBJ o = !m ? nullptr : read ? kx_GetObjectFromName(m, name.c_str()) : putInState(m, name, state);
                    if (!o) {
                        sweep.findings.push_back(type + ": the state " + stateName(state) + " cannot be had");
                    } else if (state == BUDGET || state == BUDGET_INVALID) {
                        Output got;
                        {
                            kxtest::TableBudgetScope budget(1);
                            got = clockFreeWrite(*w, o, dir);
                        }
                        sweep.check(*w, type, state, wanted, got);
                        ++stateCases[s];
                    } else {
                        sweep.check(*w, type, state, wanted, clockFreeWrite(*w, o, dir));
                        ++stateCases[s];
                    }
                    if (m) kx_DestroyModel(m);
                }
            }
        }
    }
    gCase[0] = 0;
    kx_SetDateTimeStamp(nullptr);

    std::printf("writers sweep: %zu writers x %zu types x %d states; %zu (writer, type) pairs, %d cases written\n",
                writers().size(), sweep.types.size(), int(NSTATES), sweep.cells.size(), sweep.cases);
    int fromIges = 0;
    for (const std::string &t : sweep.types)
        fromIges += t.find("(IGES") != std::string::npos ? 1 : 0;
    std::printf("  types: %d of the sweep models, %d of their IGES reads (lightweight NURBS off and on)\n",
                int(sweep.types.size()) - fromIges, fromIges);
    for (int s = 0; s < NSTATES; ++s)
        std::printf("  state %-16s: %d writes\n", stateName(State(s)), stateCases[s]);
    for (const Writer &w : writers())
        std::printf("  %-18s (%s) wrote %d times\n", w.name, w.takes, sweep.written[w.name]);
    std::printf("  over the budget, %d writes answered their failure code\n", sweep.budgetFailures);
    for (const std::string &f : sweep.knownCases)
        std::printf("  KNOWN %s\n", f.c_str());
    for (const std::string &f : sweep.findings)
        std::printf("  FOUND %s\n", f.c_str());
    EXPECT_TRUE(sweep.findings.empty()) << sweep.findings.size()
                                        << " cases write otherwise than the evaluated object";
}

} // namespace
