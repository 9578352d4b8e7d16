// Entry points of the model text reader: a model from a file or a stream, one
// object record from a string, the post lines, forward references that were
// never defined, the cycle check and the tolerance.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "kxkernel/access.h"
#include "kxkernel/attributes.h"
#include "kxkernel/dependency.h"
#include "kxkernel/entity_types.h"
#include "kxkernel/model.h"
#include "kxkernel/object.h"
#include "modelfile/file_access.h"
#include "modelfile/model_reader_internal.h"

namespace kxr {

void Reader::report(int kind, int code, int line, const char *t1, const char *t2, const char *t3,
                    int tokens) {
    ++reports;
    KXReadReport rep;
    rep.kind = kind;
    rep.model = model;
    rep.error = code;
    rep.line = line;
    rep.text1 = t1;
    rep.text2 = t2;
    rep.text3 = t3;
    rep.lineText = lex.currentLine().c_str();
    rep.tokens = tokens == -2 ? lex.tokensOnLine : tokens;
    kxi::invokeCallback(KXCB_READ_REPORT, &rep);
}

void Reader::outOfMemory() {
    hitEof = true;
    readFailed = true;
    // What the failed allocation held is released by now; the report itself
    // needs no memory of its own.
    report(0, KX_ERR_ARRAY_OUT_OF_MEMORY, lex.line, nullptr, nullptr, nullptr, -1);
}

namespace {

// Forward references never defined: each user is reported, keeps its record
// as remark, fails with 16 and gets the invalid object in that place.
void settlePlaceholders(Reader &r) {
    for (kx_OBJ ph : r.placeholders) {
        if (!r.live.count(ph)) continue;
        const std::vector<PlaceholderUse> uses = r.usesOf(ph);
        SDAH deps{0, nullptr};
        kx_CopySDAH(&deps, &ph->deps);
        std::unordered_map<kx_OBJ, const PlaceholderUse *> firstUse;
        for (const PlaceholderUse &u : uses)
            firstUse.emplace(u.user, &u);
        for (int i = 0; i < deps.count; ++i) {
            kx_OBJ d = deps.data[i];
            PlaceholderUse use;
            if (auto f = firstUse.find(d); f != firstUse.end()) use = *f->second;
            r.report(0, KX_ERR_UNDEFINED_SUPPORT, use.line, d->name, kx_GetTypeName(d->type), ph->name,
                     use.tokenPos);
            if (!d->error) {
                const std::string text = objectSyntax(d);
                kxi::replaceRemark(d, text.c_str());
                kx_SetObjectError(d, KX_ERR_UNDEFINED_SUPPORT);
            }
            const int n = d->sups.reals + d->sups.supports;
            for (int k = 0; k < n; ++k) {
                s_RealSupItem &it = d->sups.items[k];
                if ((it.kind & 1) && it.value.obj == ph) it.value.obj = kx_INVALIDOBJECT;
            }
        }
        kx_RedimSDAH(&deps, 0);
        kx_RedimSDAH(&ph->deps, 0);
        r.live.erase(ph);
        kx_ObjectDestroy(ph);
    }
    r.placeholders.clear();
    r.uses.clear();
}

// Every object that took a placeholder's object in place of the placeholder,
// with what depends on it, invalidated once: one walk for the whole read,
// not one a placeholder (which grows with the square of a chain of forward
// references).
void invalidateChanged(Reader &r) {
    kxi::invalidateObjectsAndDependencies(r.changed.data(), r.changed.size());
    r.changed.clear();
}

void checkCycles(Reader &r) {
    kx_MODEL m = r.model;
    for (kx_OBJ o = m->first; o; o = o->next)
        kx_ResetObjectWalkFlags(o, KXOF_WALK1);
    for (kx_OBJ o = m->first; o; o = o->next) {
        int cycle = 0;
        kx_TouchSupports(o, &cycle);
        if (!cycle) continue;
        r.report(0, KX_ERR_CYCLIC_DEPENDENCY, -1, o->name, kx_GetTypeName(o->type), nullptr, -1);
        if (!kx_HasSyntaxError(o)) {
            const std::string text = objectSyntax(o);
            kxi::replaceRemark(o, text.c_str());
        }
        kx_SetObjectError(o, KX_ERR_CYCLIC_DEPENDENCY);
    }
    for (kx_OBJ o = m->first; o; o = o->next)
        kx_ResetObjectWalkFlags(o, 0);
}

// A single record closes a cycle when the placeholder it claims, or its own
// name, stands among its supports: it and every object on the cycle through
// it fail as the whole model's check fails them.
void checkCycleThrough(Reader &r, kx_OBJ o) {
    if (!o || !kx_IsAncestor(o, o)) return;
    SDAH above{0, nullptr};
    kx_GetAllSupports(o, &above);
    std::unordered_set<kx_OBJ> onCycle{o};
    for (int i = 0; i < above.count; ++i)
        if (kx_IsAncestor(above.data[i], o)) onCycle.insert(above.data[i]);
    kx_RedimSDAH(&above, 0);
    for (kx_OBJ x = r.model->first; x; x = x->next) {
        if (!onCycle.count(x)) continue;
        r.report(0, KX_ERR_CYCLIC_DEPENDENCY, -1, x->name, kx_GetTypeName(x->type), nullptr, -1);
        if (!kx_HasSyntaxError(x)) {
            const std::string text = objectSyntax(x);
            kxi::replaceRemark(x, text.c_str());
        }
        kx_SetObjectError(x, KX_ERR_CYCLIC_DEPENDENCY);
    }
}

void takeTolerance(kx_MODEL m) {
    s_AttributeDef *def = nullptr;
    if (kx_FindAttribute(m, "DistTol", &def) != 0 || !def) return;
    double tol = 0.0;
    if (kx_GetDoubleAttribute(nullptr, def, &tol) == 0) kx_SetModelTolerance(m, 0, tol);
    kx_DeleteAttribute(nullptr, def);
    // Objects may keep tolerances of their own under the same definition:
    // it goes only when none does.
    for (kx_OBJ o = kx_GetModelFirstObj(m); o; o = kx_GetObjectNextObj(o))
        if (kx_HasAttrInstance(o, def) == 0) return;
    kx_UnregisterAttribute(def);
}

// Lines after the model part; over-long lines are refused with error 24.
void readPostLines(Reader &r, bool firstIsRemainder) {
    std::string line;
    bool cut = false, hasNul = false;
    bool first = firstIsRemainder;
    while (r.lex.readLine(line, cut, hasNul)) {
        if (first) {
            size_t b = 0;
            while (b < line.size() && (line[b] == ' ' || line[b] == '\t'))
                ++b;
            line.erase(0, b);
            first = false;
        }
        if (cut) {
            r.report(1, KX_ERR_LINE_TOO_LONG, r.lex.line - 1, nullptr, nullptr, nullptr, -1);
            continue;
        }
        // A post line is kept as text: one with a NUL byte cannot be, and
        // is refused with the bad-character error rather than cut short.
        if (hasNul) {
            r.report(1, KX_ERR_INVALID_INPUT, r.lex.line - 1, nullptr, nullptr, nullptr, -1);
            continue;
        }
        if (!line.empty()) kx_AddModelPostLine(r.model, line.c_str());
    }
}

} // namespace

} // namespace kxr

extern "C" {

int kx_FileReadCallback(void *context, char *buffer, int capacity) {
    FILE *f = static_cast<FILE *>(context);
    if (!f || !buffer || capacity <= 0) return -1;
    const size_t n = std::fread(buffer, 1, size_t(capacity), f);
    if (n > 0) return int(n);
    return std::ferror(f) ? -1 : 0;
}

int kx_ReadModel(const KXStreamReader *reader, void *hostRef, kx_MODEL *out) {
    if (out) *out = nullptr;
    if (!kxi::kernelStarted()) return 0;
    kx_MODEL m = kx_CreateModel("KXKernel", hostRef);
    if (!m) return 0;
    const bool wasSuspended = kxi::undoSuspend(m);
    kx_SetAllLayers(m, 1);
    kxr::Reader r;
    r.model = m;
    r.lex.startStream(reader);
    r.lex.expected = kxr::T_APPNAME;
    r.lex.mode = 0;
    try {
        kxr::parseModel(r);
        // A stopped read leaves the rest of the file unread: none of it is
        // taken for the lines after the model.
        if (!r.stopped) kxr::readPostLines(r, true);
    } catch (...) {
        // Out of memory inside the reader: reported with the line being read;
        // the records before it stay in the model.
        r.outOfMemory();
    }
    const bool complete = r.sawEnd && !r.lex.readFailed && !r.readFailed && !r.stopped;
    r.lex.release();
    kxr::settlePlaceholders(r);
    kxr::invalidateChanged(r);
    kxr::checkCycles(r);
    kxr::takeTolerance(m);
    kxi::undoRestore(m, wasSuspended);
    if (out) *out = m;
    // Anything short of "EndModel;" means the model was not read whole: a
    // bad version or a parser overflow, which end the parse with the rest
    // of the text left in the post lines, too.
    return complete ? 1 : 0;
}

int kx_LoadModelFromFile(const char *path, void *hostRef, kx_MODEL *out) {
    if (out) *out = nullptr;
    if (!kxi::kernelStarted()) return KX_ERR_KERNEL_NOT_STARTED;
    if (!path) return KX_ERR_OPEN_FILE;
    // Regular files only: a FIFO or a device is refused before it is read.
    FILE *f = kxr::openRegularFile(path);
    if (!f) return KX_ERR_OPEN_FILE;
    KXStreamReader reader{f, kx_FileReadCallback};
    kx_MODEL m = nullptr;
    const int ok = kx_ReadModel(&reader, hostRef, &m);
    const bool closed = std::fclose(f) == 0;
    // The model knows the file it came from, so that its title (the file's
    // base name) heads what the kernel writes of it; the program's open
    // sets the same name again once it has kept the model.
    if (m) kx_SetModelFilename(m, path);
    if (out)
        *out = m;
    else if (m)
        kx_DestroyModel(m);
    return (ok && closed) ? 0 : 21;
}

int kx_CycleExists(kx_MODEL m, kx_OBJ *object) {
    if (object) *object = nullptr;
    if (!m) return 0;
    int found = 0;
    for (kx_OBJ o = m->first; o; o = o->next)
        kx_ResetObjectWalkFlags(o, KXOF_WALK1);
    for (kx_OBJ o = m->first; o && !found; o = o->next) {
        int cycle = 0;
        kx_TouchSupports(o, &cycle);
        if (cycle) {
            found = 1;
            if (object) *object = o;
        }
    }
    for (kx_OBJ o = m->first; o; o = o->next)
        kx_ResetObjectWalkFlags(o, 0);
    return found;
}

kx_OBJ kx_CreateObjectFromSyntax(kx_MODEL m, const char *text, SDAH *placeholders) {
    if (!m || !text) return nullptr;
    kxr::Reader r;
    r.model = m;
    r.lex.startString(text);
    r.singleText = text;
    kx_OBJ o = nullptr;
    try {
        o = kxr::parseSingleRecord(r);
    } catch (...) {
        r.outOfMemory();
        o = nullptr;
    }
    r.lex.release();
    kxr::invalidateChanged(r);
    kxr::checkCycleThrough(r, o);
    // Placeholders stay in the model; their uses are kept in them so that a
    // later record can check and report them.
    try {
        r.storeUses();
    } catch (...) {
        r.outOfMemory();
    }
    if (placeholders)
        for (kx_OBJ ph : r.placeholders)
            if (r.live.count(ph)) kx_AppendToSDAH(placeholders, ph);
    return o;
}

} // extern "C"
