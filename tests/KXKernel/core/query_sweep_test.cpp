// One question asked of every query of the kernel's headers that answers
// from an object's evaluated state (points, hosts, tables, flags, lengths,
// normals), for one object of every type that the sweep models hold, in
// every state a host meets the object in:
// - "read": straight from its model file, nothing evaluated yet;
// - "fresh": built anew from its own record beside the evaluated model;
// - "picked": asked through an LSObject that selects it from an ObjectList;
// - "undone": deleted and brought back by the undo journal;
// - "replaced": after its first support was replaced (kx_ReplaceObject,
//   taking the name) by a copy of that support;
// - "owed": evaluated, then left as a file reader leaves it, the tables
//   its exact form makes again owed (a B-spline patch keeps its form alone);
// - "streamed": deleted and brought back by the undo journal, restored from
//   its object stream as it stood, owed tables and all;
// - "iges": each object an IGES file reads into (the sweep models written
//   and read back, lightweight NURBS off and on), as the reader leaves it;
// - "budget": with its tables owed, asked while the table budget has no
//   room left, and asked unevaluated under that budget: a query answers
//   as the evaluated object or fails with its code (another code than the
//   evaluated object's, or no table), never with a number read from a
//   table that is not there.
// The rule, stated once: each query answers as it does of the same object
// after kx_ForceValidTable (the reference model, every object evaluated),
// hosts compared by name; before each query the object is made unevaluated
// again, so no query is answered from what the one before it evaluated. The
// box, size and Hermite-list getters answer from the state as it stands by
// their contract: they are asked after the object was made valid (and the
// box and size, which are the pick's own, not of a pick). Every
// case that breaks the rule is printed and fails the test, but for a short
// list of known cases printed with their reason; the table's size is
// printed with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/replace.h"
#include "kxkernel/undo.h"
#include "support/kernel_fixture.h"
#include "support/sweep_models.h"
#include "support/table_states.h"

namespace {

// One query's answer: its numbers (result codes included) and the names of
// the objects it hands back.
struct Answer {
    std::vector<double> v;
    std::vector<std::string> h;
};

std::string nameOf(kx_OBJ o) { return o ? kx_GetObjectName(o) : "(null)"; }

struct Query {
    const char *name;
    std::function<bool(kx_OBJ)> applies;
    std::function<void(kx_OBJ, Answer &)> ask;
    // A getter that answers from the state as it stands (the box, the size
    // and the Hermite lists: of a valid object only): asked after the caller
    // made the object valid.
    bool asItStands = false;
    // Whether it stands for what a pick selects (the box and size of a pick
    // are those of the pick, which is no visible object).
    bool resolvesPick = true;
    // Whether its first number is its result code (a failure answers
    // another code than the evaluated object's).
    bool coded = true;
};

int classOf(kx_OBJ o) { return kx_GetObjectClass(o); }
bool isCurve(kx_OBJ o) { return classOf(o) == KX_CLASS_CURVE && kx_GetObjectSubClass(o) != 'N'; }
bool isSnake(kx_OBJ o) { return classOf(o) == KX_CLASS_CURVE && kx_GetObjectSubClass(o) == 'n'; }
bool isMeshSnake(kx_OBJ o) { return kx_GetObjectSubClass(o) == 'N'; }
bool isSurface(kx_OBJ o) { return classOf(o) == KX_CLASS_SURFACE; }
bool any(kx_OBJ) { return true; }

void add(Answer &a, const double *p, int n) { a.v.insert(a.v.end(), p, p + n); }

// The bounds of a real array and the sum of its numbers (nothing for none).
void addSum(Answer &a, const s_Array *t) {
    if (!t || !t->nDim || !t->data) return;
    long count = 1;
    for (int d = 0; d < t->nDim; ++d) {
        a.v.push_back(t->lower[d]);
        a.v.push_back(t->upper[d]);
        count *= long(t->upper[d]) - t->lower[d] + 1;
    }
    double sum = 0;
    const double *x = static_cast<const double *>(t->data);
    for (long i = 0; i < count; ++i)
        sum += x[i];
    a.v.push_back(sum);
}

const std::vector<Query> &queries() {
    static const std::vector<Query> q = {
        {"kx_EvalPoint", [](kx_OBJ o) { return classOf(o) == KX_CLASS_POINT; },
         [](kx_OBJ o, Answer &a) {
             double p[3] = {0, 0, 0};
             a.v.push_back(kx_EvalPoint(o, p) ? 1 : 0);
             add(a, p, 3);
         }},
        {"kx_GetObjectHost", any,
         [](kx_OBJ o, Answer &a) {
             for (int level = 1; level <= 3; ++level)
                 a.h.push_back(nameOf(kx_GetObjectHost(o, level)));
         },
         false, true, false},
        {"kx_GetObjectHost1", any,
         [](kx_OBJ o, Answer &a) {
             for (int level = 1; level <= 3; ++level)
                 a.h.push_back(nameOf(kx_GetObjectHost1(o, level)));
         },
         false, true, false},
        {"kx_GetObjectSize", any, [](kx_OBJ o, Answer &a) { a.v.push_back(kx_GetObjectSize(o)); }, true,
         false, false},
        {"kx_GetObjectBBox", any,
         [](kx_OBJ o, Answer &a) {
             BBox b{};
             a.v.push_back(kx_GetObjectBBox(o, &b) ? 1 : 0);
             if (b.valid) {
                 add(a, b.min, 3);
                 add(a, b.max, 3);
             }
         },
         true, false},
        {"kx_CurvePt", isCurve,
         [](kx_OBJ o, Answer &a) {
             double p[3] = {0, 0, 0};
             a.v.push_back(kx_CurvePt(o, 0.37, p));
             add(a, p, 3);
         }},
        {"kx_CurvePtLevel1", isCurve,
         [](kx_OBJ o, Answer &a) {
             double p[3] = {0, 0, 0}, d[3] = {0, 0, 0};
             a.v.push_back(kx_CurvePtLevel1(o, 0.61, p, d));
             add(a, p, 3);
             add(a, d, 3);
         }},
        {"kx_GetCurveTable", isCurve,
         [](kx_OBJ o, Answer &a) {
             int n = 0;
             a.v.push_back(kx_GetCurveTable(o, &n) ? 1 : 0);
             a.v.push_back(n);
         }},
        {"kx_NumCurveBreaks", isCurve, [](kx_OBJ o, Answer &a) { a.v.push_back(kx_NumCurveBreaks(o, -1)); },
         false, true, false},
        {"kx_ExactArcLength", isCurve,
         [](kx_OBJ o, Answer &a) {
             double len = 0;
             a.v.push_back(kx_ExactArcLength(o, &len));
             a.v.push_back(len);
         }},
        {"kx_CurveArcDistance", isCurve,
         [](kx_OBJ o, Answer &a) {
             double len = 0;
             a.v.push_back(kx_CurveArcDistance(o, 0.1, 0.8, &len));
             a.v.push_back(len);
         }},
        {"kx_SnakePt", isSnake,
         [](kx_OBJ o, Answer &a) {
             kx_OBJ host = nullptr;
             double uv[2] = {0, 0};
             a.v.push_back(kx_SnakePt(o, 0.37, &host, uv));
             add(a, uv, 2);
             a.h.push_back(nameOf(host));
         }},
        {"kx_NumSnakeBreaks", isSnake, [](kx_OBJ o, Answer &a) { a.v.push_back(kx_NumSnakeBreaks(o, -1)); },
         false, true, false},
        {"kx_GetSnakeTable", isSnake,
         [](kx_OBJ o, Answer &a) {
             int n = 0;
             a.v.push_back(kx_GetSnakeTable(o, &n) ? 1 : 0);
             a.v.push_back(n);
         }},
        {"kx_TMSnakePt", isMeshSnake,
         [](kx_OBJ o, Answer &a) {
             for (double t : {0.37, 1.2}) {
                 kx_OBJ host = nullptr;
                 TMLocn l{};
                 a.v.push_back(kx_TMSnakePt(o, t, 1, &host, &l));
                 a.v.push_back(l.facet);
                 add(a, l.weights, 3);
                 a.h.push_back(nameOf(host));
             }
         }},
        {"kx_GetTMSnakePeriodic", isMeshSnake,
         [](kx_OBJ o, Answer &a) { a.v.push_back(kx_GetTMSnakePeriodic(o)); }, false, true, false},
        {"kx_SurfacePt", isSurface,
         [](kx_OBJ o, Answer &a) {
             const double uv[2] = {0.37, 0.61};
             double p[3] = {0, 0, 0};
             a.v.push_back(kx_SurfacePt(o, uv, p));
             add(a, p, 3);
         }},
        {"kx_SurfaceNormal", isSurface,
         [](kx_OBJ o, Answer &a) {
             const double uv[2] = {0.43, 0.29};
             double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
             a.v.push_back(kx_SurfaceNormal(o, uv, p, n));
             add(a, p, 3);
             add(a, n, 3);
         }},
        {"kx_GetSurfaceTable", isSurface,
         [](kx_OBJ o, Answer &a) {
             int nu = 0, nv = 0;
             a.v.push_back(kx_GetSurfaceTable(o, &nu, &nv) ? 1 : 0);
             a.v.push_back(nu);
             a.v.push_back(nv);
         }},
        {"kx_GetSurfaceUDerivs", isSurface,
         [](kx_OBJ o, Answer &a) {
             const s_Array *t = kx_GetSurfaceUDerivs(o);
             a.v.push_back(t ? 1 : 0);
             if (t && t->nDim >= 2) {
                 a.v.push_back(t->upper[0]);
                 a.v.push_back(t->upper[1]);
             }
         }},
        {"kx_GetSurfaceHermiteTableDims", isSurface,
         [](kx_OBJ o, Answer &a) {
             int mu = 0, mv = 0;
             a.v.push_back(kx_GetSurfaceHermiteTableDims(o, &mu, &mv));
             a.v.push_back(mu);
             a.v.push_back(mv);
         },
         true},
        {"kx_GetSolidTable", [](kx_OBJ o) { return classOf(o) == KX_CLASS_SOLID; },
         [](kx_OBJ o, Answer &a) {
             int n[3] = {0, 0, 0};
             a.v.push_back(kx_GetSolidTable(o, &n[0], &n[1], &n[2]) ? 1 : 0);
             add(a, std::vector<double>(n, n + 3).data(), 3);
         }},
        {"kx_NumSurfBreaks", isSurface,
         [](kx_OBJ o, Answer &a) {
             a.v.push_back(kx_NumSurfBreaks(o, 1, -1));
             a.v.push_back(kx_NumSurfBreaks(o, 2, -1));
         },
         false, true, false},
        // The table copies and getters the writers and views take: their
        // shape and a sum of their numbers.
        {"kx_GetFromTable", [](kx_OBJ o) { return classOf(o) == KX_CLASS_POINT || isCurve(o) || isSurface(o); },
         [](kx_OBJ o, Answer &a) {
             int nu = 0, nv = 0;
             kx::ScopedArray T(kx_ARRAY_REAL);
             a.v.push_back(kx_GetFromTable(o, &nu, &nv, 1, 3, &T));
             a.v.push_back(nu);
             a.v.push_back(nv);
             addSum(a, T.get());
         }},
        {"kx_GetFromTable (u, v)", isSnake,
         [](kx_OBJ o, Answer &a) {
             int nu = 0, nv = 0;
             kx::ScopedArray T(kx_ARRAY_REAL);
             a.v.push_back(kx_GetFromTable(o, &nu, &nv, 0, 5, &T));
             a.v.push_back(nu);
             addSum(a, T.get());
         }},
        {"kx_GetSurfaceTable (numbers)", isSurface,
         [](kx_OBJ o, Answer &a) {
             int nu = 0, nv = 0;
             const s_Array *t = kx_GetSurfaceTable(o, &nu, &nv);
             a.v.push_back(t ? 1 : 0);
             addSum(a, t);
         }},
        {"kx_GetSurfaceVDerivs", isSurface,
         [](kx_OBJ o, Answer &a) {
             const s_Array *t = kx_GetSurfaceVDerivs(o);
             a.v.push_back(t ? 1 : 0);
             addSum(a, t);
         }},
        {"kx_GetSurfaceUVDerivs", isSurface,
         [](kx_OBJ o, Answer &a) {
             const s_Array *t = kx_GetSurfaceUVDerivs(o);
             a.v.push_back(t ? 1 : 0);
             addSum(a, t);
         }},
        {"kx_GetSurfaceHermiteTable", isSurface,
         [](kx_OBJ o, Answer &a) {
             const s_Array *t = kx_GetSurfaceHermiteTable(o);
             a.v.push_back(t ? 1 : 0);
             addSum(a, t);
         },
         true},
        {"kx_GetHermiteTableUConst", isSurface,
         [](kx_OBJ o, Answer &a) {
             kx::ScopedArray T(kx_ARRAY_REAL);
             a.v.push_back(kx_GetHermiteTableUConst(o, 0.0, &T));
             addSum(a, T.get());
         },
         true},
        {"kx_GetObjectTableChain", [](kx_OBJ o) { return isCurve(o) || isSurface(o); },
         [](kx_OBJ o, Answer &a) { a.v.push_back(kx_GetObjectTableChain(o) ? 1 : 0); }, false, false},
    };
    return q;
}

const char *const kStates[] = {"read", "fresh", "picked", "undone", "replaced", "owed", "streamed", "iges",
                               "budget"};
constexpr int kNStates = int(sizeof kStates / sizeof kStates[0]);

// How each query meets the object: made ready by prepare (given whether the
// query is the first one asked; it answers the object to ask, null when it
// cannot be made), in a state that the rule compares as it is or, for the
// budget, where a failure is an answer too.
using Prepare = std::function<kx_OBJ(kx_OBJ, bool first)>;
kx_OBJ unevaluated(kx_OBJ o, bool) {
    kx_InvalidateObjectAndDependencies(o);
    return o;
}

// The object's record under another name, created in its model.
kx_OBJ recreate(kx_OBJ o, const std::string &name) {
    const int n = kx_GetObjectSyntax(o, -1, nullptr);
    if (n <= 0) return nullptr;
    std::string text(size_t(n), '\0');
    if (kx_GetObjectSyntax(o, -1, text.data()) != 0) return nullptr;
    text.resize(std::strlen(text.c_str()));
    const size_t a = text.find(' ');
    const size_t b = text.find_first_of(" \n", a + 1);
    if (a == std::string::npos || b == std::string::npos) return nullptr;
    text.replace(a + 1, b - a - 1, name);
    return kx_CreateObjectFromSyntax(kx_GetObjectModel(o), text.c_str(), nullptr);
}

// The first support that is a real object of the model.
kx_OBJ firstSupport(kx_OBJ o) {
    for (int k = 0; k < kx_NUnrealSupports(o); ++k) {
        kx_OBJ s = nullptr;
        if (kx_GetObjectUnrealSup(o, k, &s) == 0 && s && !kx_IsSystemObject(s) && kx_GetObjectModel(s))
            return s;
    }
    return nullptr;
}

void evaluateAll(kx_MODEL m) {
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        kx_ForceValidTable(o);
}

bool same(const Answer &want, const Answer &got, double size) {
    if (want.v.size() != got.v.size() || want.h != got.h) return false;
    for (size_t i = 0; i < want.v.size(); ++i) {
        const double a = want.v[i], b = got.v[i];
        if (std::isnan(a) && std::isnan(b)) continue;
        if (!(std::fabs(a - b) <= 1e-9 * std::max({1.0, size, std::fabs(a)}))) return false;
    }
    return true;
}

std::string show(const Answer &a) {
    std::string s = "{";
    char num[40];
    for (double x : a.v) {
        std::snprintf(num, sizeof num, " %.10g", x);
        s += num;
    }
    for (const std::string &h : a.h)
        s += " " + h;
    return s + " }";
}

// The cases known to answer otherwise, each with its reason.
const char *known(kx_OBJ o, const std::string &type, const std::string &state, const std::string &query) {
    const int cls = classOf(o);
    if ((cls == KX_CLASS_PLANE || cls == KX_CLASS_FRAME) &&
        (query == "kx_GetObjectSize" || query == "kx_GetObjectBBox"))
        return "a plane or frame is drawn at a size taken from the model's extent when it is evaluated";
    if (type == "NUBFitCurve" && state != "picked")
        return "a fit keeps its earlier fit while that meets the tolerance: its answer follows its history";
    if (state == "budget" && query == "kx_SurfaceNormal")
        return "with no room for its Hermite table the normal comes from the surface's own derivatives "
               "(the table's answer is their cubic interpolation)";
    if (state == "picked" && (query == "kx_TMSnakePt" || query == "kx_GetTMSnakePeriodic"))
        return "the mesh snake queries do not resolve a pick yet";
    return nullptr;
}

struct Sweep {
    std::vector<std::string> findings, knownCases;
    std::map<std::string, int> asked_;                   // per query
    std::set<std::pair<std::string, std::string>> cells; // (query, type) pairs asked
    std::set<std::string> types;
    int cases = 0;

    // Asks every query of the object in one state and compares. Under the
    // budget a query may fail instead (its code 0), and those without a code
    // are not asked.
    void compare(const std::string &state, const std::string &type, kx_OBJ o,
                 const std::map<std::string, Answer> &ref, double size, const Prepare &prepare = unevaluated,
                 bool underBudget = false) {
        bool first = true;
        for (const Query &q : queries()) {
            auto it = ref.find(q.name);
            if (it == ref.end()) continue;
            // Each query meets the object as the state leaves it, not made
            // valid by the query asked before it.
            if (!q.resolvesPick && state == "picked") continue;
            if (underBudget && (!q.coded || q.asItStands)) continue;
            kx_OBJ asked = prepare(o, first);
            first = false;
            if (!asked) {
                findings.push_back(type + " (" + state + "): the state cannot be made");
                return;
            }
            o = asked;
            if (q.asItStands) kx_ForceValidTable(o);
            Answer got;
            {
                std::optional<kxtest::TableBudgetScope> none;
                if (underBudget) none.emplace(1);
                q.ask(o, got);
            }
            ++cases;
            ++asked_[q.name];
            cells.insert({q.name, type});
            if (same(it->second, got, size)) continue;
            // A failure hands back nothing but its code: the outputs as the
            // query set them before asking (zeros).
            if (underBudget && !got.v.empty() && !it->second.v.empty() && got.v[0] != it->second.v[0] &&
                std::all_of(got.v.begin() + 1, got.v.end(), [](double x) { return x == 0; }))
                continue;
            const std::string line =
                type + " (" + state + "), " + q.name + ": " + show(got) + ", evaluated " + show(it->second);
            if (const char *why = known(o, type, state, q.name))
                knownCases.push_back(line + "\n      known: " + why);
            else
                findings.push_back(line);
        }
    }
};

// Every query of the object, made valid.
std::map<std::string, Answer> referenceAnswers(kx_OBJ o) {
    std::map<std::string, Answer> want;
    for (const Query &q : queries())
        if (q.applies(o)) q.ask(o, want[q.name]);
    return want;
}

TEST(QuerySweep, EveryQueryAnswersAsTheEvaluatedObjectInEveryState) {
    kxtest::SweepModelsScope scope;
    Sweep sweep;
    std::set<int> seen;
    int stateCases[kNStates] = {};
    std::set<int> seenIges;
    const std::string igesDir = ::testing::TempDir();
    std::vector<std::string> igesFiles;
    for (const std::string &file : kxtest::sweepModelFiles(KX_SOURCE_DIR, KX_TEST_DATA_DIR)) {
        kx_MODEL ref = kxtest::loadSweepModel(file);
        ASSERT_NE(ref, nullptr) << file;
        evaluateAll(ref);
        // One object of each type not met before that evaluates.
        std::vector<std::string> names;
        for (kx_OBJ o = kx_GetModelFirstObj(ref); o; o = kx_GetObjectNextObj(o)) {
            const int t = kx_GetObjectType(o);
            if (t == 0 || seen.count(t) || !kx_GetObjectValid(o) || kx_GetObjectError(o)) continue;
            if (t == KX_TYPE_LSOBJECT) continue; // a pick is asked of in the picked state
            seen.insert(t);
            names.push_back(kx_GetObjectName(o));
        }
        for (const std::string &name : names) {
            kx_OBJ o = kx_GetObjectFromName(ref, name.c_str());
            const std::string type = kx_GetTypeName(kx_GetObjectType(o));
            sweep.types.insert(type);
            const double size = kx_GetObjectSize(o);
            const std::map<std::string, Answer> want = referenceAnswers(o);

            // Read from its file, nothing evaluated.
            if (kx_MODEL m = kxtest::loadSweepModel(file)) {
                sweep.compare("read", type, kx_GetObjectFromName(m, name.c_str()), want, size);
                ++stateCases[0];
                kx_DestroyModel(m);
            }
            // Built anew from its record.
            if (kx_OBJ fresh = recreate(o, "qsFresh")) {
                sweep.compare("fresh", type, fresh, want, size);
                ++stateCases[1];
                kx_ObjectDestroy(fresh);
            } else {
                sweep.findings.push_back(type + ": its record does not build it again");
            }
            // Through a pick.
            {
                kx_OBJ list = kxtest::build(ref, "qsList", "ObjectList", {o}, {}, {1});
                kx_OBJ pick = list ? kxtest::build(ref, "qsPick", "LSObject", {list, 1.0}) : nullptr;
                if (pick) {
                    sweep.compare("picked", type, pick, want, size);
                    ++stateCases[2];
                    kx_ObjectDestroy(pick);
                } else {
                    sweep.findings.push_back(type + ": no pick of it can be built");
                }
                if (list) kx_ObjectDestroy(list);
            }
            // Deleted and undone.
            if (kx_MODEL m = kxtest::loadSweepModel(file)) {
                evaluateAll(m);
                kx_UndoEnable(1);
                int id = 0;
                if (kx_UndoStartTransaction(m, "delete", 6, 0, &id) == 1) {
                    kx_ObjectDestroy(kx_GetObjectFromName(m, name.c_str()));
                    kx_UndoEndTransaction(m, id);
                    if (kx_Undo(m) == 1 && kx_GetObjectFromName(m, name.c_str())) {
                        sweep.compare("undone", type, kx_GetObjectFromName(m, name.c_str()), want, size);
                        ++stateCases[3];
                    } else {
                        sweep.findings.push_back(type + ": its deletion does not undo");
                    }
                } else {
                    sweep.findings.push_back(type + ": no transaction opens");
                }
                kx_UndoEnable(0);
                kx_DestroyModel(m);
            }
            // Its first support replaced by a copy of itself.
            if (kx_MODEL m = kxtest::loadSweepModel(file)) {
                evaluateAll(m);
                kx_OBJ obj = kx_GetObjectFromName(m, name.c_str());
                if (kx_OBJ sup = firstSupport(obj)) {
                    kx_OBJ copy = kx_CopyObject(sup, "qsCopy");
                    if (copy && kx_ReplaceObject(sup, copy, KX_REPLACE_TAKE_NAME | KX_REPLACE_NO_CALLBACK)) {
                        sweep.compare("replaced", type, kx_GetObjectFromName(m, name.c_str()), want, size);
                        ++stateCases[4];
                    } else {
                        sweep.findings.push_back(type + ": its support " + kx_GetObjectName(sup) +
                                                 " cannot be replaced by a copy");
                    }
                }
                kx_DestroyModel(m);
            }
            // Evaluated, its tables owed.
            if (kx_MODEL m = kxtest::loadSweepModel(file)) {
                evaluateAll(m);
                sweep.compare("owed", type, kx_GetObjectFromName(m, name.c_str()), want, size,
                              [](kx_OBJ x, bool) {
                                  kxtest::oweTables(x);
                                  return x;
                              });
                ++stateCases[5];
                kx_DestroyModel(m);
            }
            // Restored from its stream, owed tables and all.
            if (kx_MODEL m = kxtest::loadSweepModel(file)) {
                evaluateAll(m);
                sweep.compare("streamed", type, kx_GetObjectFromName(m, name.c_str()), want, size,
                              [m, name](kx_OBJ x, bool) {
                                  kxtest::oweTables(kx_GetObjectFromName(m, name.c_str()));
                                  (void)x;
                                  return kxtest::streamedBack(m, name.c_str());
                              });
                ++stateCases[6];
                kx_DestroyModel(m);
            }
            // Under a budget with no room: its tables owed, then unevaluated.
            if (kx_MODEL m = kxtest::loadSweepModel(file)) {
                evaluateAll(m);
                kx_OBJ obj = kx_GetObjectFromName(m, name.c_str());
                sweep.compare(
                    "budget", type, obj, want, size,
                    [](kx_OBJ x, bool) {
                        kxtest::oweTables(x);
                        return x;
                    },
                    true);
                sweep.compare("budget", type, obj, want, size, unevaluated, true);
                ++stateCases[8];
                kx_DestroyModel(m);
            }
        }
        // Its IGES file, read below.
        const std::string igs = igesDir + "query_sweep_" + std::to_string(igesFiles.size()) + ".igs";
        if (kxtest::writeModelIges(ref, igs) == 1) igesFiles.push_back(igs);
        kx_DestroyModel(ref);
    }
    // What each IGES file (the sweep models' and the project's IGES
    // fixtures) reads into, as the reader leaves it: one object of each
    // type not met before in this state.
    for (const auto &e : std::filesystem::directory_iterator(KX_TEST_DATA_DIR "/iges"))
        if (e.path().extension() == ".igs") igesFiles.push_back(e.path().string());
    for (const std::string &igs : igesFiles) {
        for (int lightweight = 0; lightweight <= 1; ++lightweight) {
            kx_MODEL back = kxtest::readIgesModel(igs, lightweight);
            if (!back) {
                sweep.findings.push_back(igs + ": does not read");
                continue;
            }
            evaluateAll(back);
            for (kx_OBJ o = kx_GetModelFirstObj(back); o; o = kx_GetObjectNextObj(o)) {
                const int t = kx_GetObjectType(o);
                if (t == 0 || seenIges.count(t) || !kx_GetObjectValid(o) || kx_GetObjectError(o)) continue;
                seenIges.insert(t);
                const std::string name = kx_GetObjectName(o), type = kx_GetTypeName(t);
                sweep.types.insert(type);
                const std::map<std::string, Answer> want = referenceAnswers(o);
                if (kx_MODEL m = kxtest::readIgesModel(igs, lightweight)) {
                    sweep.compare("iges", type, kx_GetObjectFromName(m, name.c_str()), want, kx_GetObjectSize(o),
                                  [](kx_OBJ x, bool first) {
                                      if (!first) kxtest::oweTables(x);
                                      return x;
                                  });
                    ++stateCases[7];
                    kx_DestroyModel(m);
                }
            }
            kx_DestroyModel(back);
        }
        if (igs.rfind(igesDir, 0) == 0) std::remove(igs.c_str());
    }

    std::printf("query sweep: %zu queries x %zu types x %d states; %zu (query, type) pairs, %d cases asked\n",
                queries().size(), sweep.types.size(), kNStates, sweep.cells.size(), sweep.cases);
    for (int s = 0; s < kNStates; ++s)
        std::printf("  state %-8s: %d objects\n", kStates[s], stateCases[s]);
    std::string igesTypes;
    for (int t : seenIges)
        igesTypes += std::string(" ") + kx_GetTypeName(t);
    std::printf("  types read from IGES:%s\n", igesTypes.c_str());
    for (auto &a : sweep.asked_)
        std::printf("  %-22s asked %d times\n", a.first.c_str(), a.second);
    for (const std::string &f : sweep.knownCases)
        std::printf("  KNOWN %s\n", f.c_str());
    for (const std::string &f : sweep.findings)
        std::printf("  FOUND %s\n", f.c_str());
    EXPECT_TRUE(sweep.findings.empty())
        << sweep.findings.size() << " cases answer otherwise than the evaluated object";
}

} // namespace
