// The readable dump of a boundary representation: a title line, then each
// face with its surface, each loop of the face, each edge of the loop with
// its snake and properties, and each adjacency record of the edge (the edge
// it touches, the kind of contact and where).
#include <cstdio>

#include "kxkernel/brep.h"
#include "kxkernel/object.h"
#include "kxkernel/strutil.h"

namespace {

const char *overlapName(int kind) {
    // The order must follow the values of the overlap kinds; a kind outside 0 to 5 prints as a
    // question mark.
    static const char *const names[] = {"VERTEX", "DEGEN1VX", "DEGEN2VX", "DEGEN12VX", "RANGE", "NONE"};
    return kind >= 0 && kind < 6 ? names[kind] : "?";
}

void objectName(kx_OBJ o, char name[96]) {
    // Edges of an untrimmed face carry no snake, so a null object is shown as a side. The buffer
    // must hold 96 characters, the size both callers use.
    if (!o) {
        std::snprintf(name, 96, "(side)");
        return;
    }
    kx_GetObjectFullName(o, name);
}

void dumpEdge(const BRepEdge *e, FILE *f) {
    char name[96];
    objectName(e->snake, name);
    std::fprintf(f, "    Edge %d  type %d  index %d  properties 0x%X  %s\n", int(e->id), int(e->type),
                 int(e->index), unsigned(e->properties), name);
    for (int k = 0; k < e->adjacencies.count; ++k) {
        const BRepAdjacency *a = e->adjacencies.data[k];
        if (!a) continue;
        // Twins keep the same edge order, so the record under edge 2 has to name edge 1. An edge
        // that touches itself is listed as its own neighbour.
        const BRepEdge *other = a->edge1 == e ? a->edge2 : a->edge1;
        const int otherFace = other && other->face ? int(other->face->id) : -1;
        std::fprintf(f, "      Adjacency %d  %s  edge %d of face %d  %s", int(a->id),
                     overlapName(a->overlap.kind), other ? int(other->id) : -1, otherFace,
                     a->overlap.sameDirection ? "same" : "opposite");
        // The overlap data is a union, so kind decides which member may be read. The first
        // interval belongs to the record's edge1, which under a twin is the other edge, not the
        // one being printed. For the degenerate kinds the vertex id has no meaning, as record
        // looks one up only for VERTEX.
        if (a->overlap.kind == kx_CvOvrlapRANGE)
            std::fprintf(f, "  [%.9g, %.9g] [%.9g, %.9g]", a->overlap.u.parmRange[0][0],
                         a->overlap.u.parmRange[0][1], a->overlap.u.parmRange[1][0],
                         a->overlap.u.parmRange[1][1]);
        else if (a->overlap.kind != kx_CvOvrlapNONE)
            std::fprintf(f, "  vertex %d contact %d at (%.9g, %.9g, %.9g)", int(a->overlap.u.vx.vertexId),
                         int(a->overlap.u.vx.contact), a->overlap.u.vx.point[0], a->overlap.u.vx.point[1],
                         a->overlap.u.vx.point[2]);
        std::fprintf(f, "\n");
    }
}

} // namespace

extern "C" {

void kx_DumpBRep(const char *title, const BRep *b, FILE *f) {
    // Without a stream nothing is written; without a BRep the title line is still printed,
    // followed by "(none)".
    if (!f) return;
    char stamp[32];
    kx_DateTime(sizeof stamp, stamp);
    std::fprintf(f, "BRep of %s -- %s\n", title ? title : "", stamp);
    if (!b) {
        std::fprintf(f, "  (none)\n");
        return;
    }
    std::fprintf(f, "  Faces %d  tolerance %.9g  properties 0x%X\n", kx_NFacesOfBRep(b), b->tolerance,
                 unsigned(b->properties));
    for (const BRepFace *face = b->firstFace; face; face = face->next) {
        char name[96];
        objectName(face->surface, name);
        std::fprintf(f, "Face %d  index %d  %s%s\n", int(face->id), int(face->index), name,
                     (face->properties & 1) ? "  reversed" : "");
        // The walk starts at the outer loop inside the face and follows next to the inner ones.
        for (const BRepLoop *l = &face->outer; l; l = l->next) {
            std::fprintf(f, "  Loop %d  %s  index %d\n", int(l->id), l->type ? "outer" : "inner",
                         int(l->index));
            for (const BRepEdge *e = l->firstEdge; e; e = e->next)
                dumpEdge(e, f);
        }
    }
}

} // extern "C"
