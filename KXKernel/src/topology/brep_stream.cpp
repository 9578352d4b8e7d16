// B-reps in object streams: the computed state of composite surfaces and
// B-rep solids travels with the undo journal so that they come back
// evaluated. A B-rep is written as its properties, tolerance and faces;
// each face as its id, surface, index, properties, loops and the ids of its
// neighbours in the face chain; each loop as its id, type, index, edges and
// the next loop's id; each edge as its id, type, snake, face id, index,
// properties, contacts and the next edge's id; each contact as its id, the
// ids of its two edges, the 64-byte image of its overlap record and nothing
// else. Reading rebuilds the records in the same order, then turns the ids
// into links and pairs each contact with its twin (the other record of the
// same id), as a copy of the B-rep does.
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "base/mixed_hash.h"
#include "core/object_stream.h"
#include "kxkernel/brep.h"
#include "kxkernel/mesh.h"
#include "kxkernel/trimmed.h"
#include "topology/brep_internal.h"

using kxi::StreamIO;

namespace {

// Smallest sizes of a streamed face, loop, edge and contact, for the count
// checks made before anything is allocated.
constexpr int64_t kFaceBytes = 28, kLoopBytes = 20, kEdgeBytes = 32, kContactBytes = 76;

// The 64-byte image of an overlap record: kind, 4 unused bytes, then either
// the vertex contact (vertex id, contact code, the two parameters and the
// point) or the two parameter ranges and 16 unused bytes, then the same
// direction flag and 4 unused bytes.
bool streamOverlap(StreamIO &io, CurveOverlap &o) {
    int32_t pad = 0;
    if (!io.i32(o.kind) || !io.i32(pad)) return false;
    if (o.kind == kx_CvOvrlapRANGE) {
        double unused[2] = {0, 0};
        if (!kxi::streamDoubles(io, &o.u.parmRange[0][0], 4) || !kxi::streamDoubles(io, unused, 2))
            return false;
    } else if (!io.i32(o.u.vx.vertexId) || !io.i32(o.u.vx.contact) || !io.f64(o.u.vx.parm1) ||
               !io.f64(o.u.vx.parm2) || !kxi::streamDoubles(io, o.u.vx.point, 3)) {
        return false;
    }
    return io.i32(o.sameDirection) && io.i32(pad);
}

bool writeBRep(StreamIO &io, BRep &b) {
    int32_t faces = kx_NFacesOfBRep(&b);
    if (!io.i32(b.properties) || !io.f64(b.tolerance) || !io.i32(faces)) return false;
    for (BRepFace *f = b.firstFace; f; f = f->next) {
        int32_t loops = 0;
        for (BRepLoop *l = &f->outer; l; l = l->next)
            ++loops;
        if (!io.i32(f->id) || !io.objRef(f->surface) || !io.i32(f->index) || !io.i32(f->properties) ||
            !io.i32(loops))
            return false;
        for (BRepLoop *l = &f->outer; l; l = l->next) {
            int32_t edges = 0;
            for (BRepEdge *e = l->firstEdge; e; e = e->next)
                ++edges;
            if (!io.i32(l->id) || !io.i32(l->type) || !io.i32(l->index) || !io.i32(edges)) return false;
            for (BRepEdge *e = l->firstEdge; e; e = e->next) {
                int32_t face = e->face ? e->face->id : 0;
                if (!io.i32(e->id) || !io.i32(e->type) || !io.objRef(e->snake) || !io.i32(face) ||
                    !io.i32(e->index) || !io.i32(e->properties) || !io.i32(e->adjacencies.count))
                    return false;
                for (int k = 0; k < e->adjacencies.count; ++k) {
                    BRepAdjacency *a = e->adjacencies.data[k];
                    int32_t e1 = a->edge1 ? a->edge1->id : 0, e2 = a->edge2 ? a->edge2->id : 0;
                    if (!io.i32(a->id) || !io.i32(e1) || !io.i32(e2) || !streamOverlap(io, a->overlap))
                        return false;
                }
                int32_t next = e->next ? e->next->id : 0;
                if (!io.i32(next)) return false;
            }
            int32_t next = l->next ? l->next->id : 0;
            if (!io.i32(next)) return false;
        }
        int32_t prev = f->prev ? f->prev->id : 0, next = f->next ? f->next->id : 0;
        if (!io.i32(prev) || !io.i32(next)) return false;
    }
    return true;
}

// Reads into an empty B-rep; on failure what was read is freed.
bool readBRep(StreamIO &io, BRep &b) {
    b = BRep{nullptr, 0, 0};
    int32_t faces = 0;
    if (!io.i32(b.properties) || !io.f64(b.tolerance) || !kxi::streamCount(io, faces, kFaceBytes))
        return false;
    std::unordered_map<int32_t, BRepEdge *, kxb::MixedHash> edgeById;
    // Each contact with the edge ids it names, resolved when every edge is in.
    struct Pending {
        BRepAdjacency *rec;
        int32_t edge1, edge2;
    };
    std::vector<Pending> contacts;
    BRepFace *tail = nullptr;
    auto fail = [&] {
        kx_FreeBRep(&b);
        return false;
    };
    for (int i = 0; i < faces; ++i) {
        auto *f = static_cast<BRepFace *>(std::calloc(1, sizeof(BRepFace)));
        if (!f) return fail();
        f->prev = tail;
        (tail ? tail->next : b.firstFace) = f;
        tail = f;
        int32_t loops = 0;
        if (!io.i32(f->id) || !io.objRef(f->surface) || !io.i32(f->index) || !io.i32(f->properties) ||
            !kxi::streamCount(io, loops, kLoopBytes) || loops < 1)
            return fail();
        BRepLoop *l = nullptr;
        for (int j = 0; j < loops; ++j) {
            if (j == 0) {
                l = &f->outer;
            } else {
                auto *nl = static_cast<BRepLoop *>(std::calloc(1, sizeof(BRepLoop)));
                if (!nl) return fail();
                l->next = nl;
                l = nl;
            }
            int32_t edges = 0;
            if (!io.i32(l->id) || !io.i32(l->type) || !io.i32(l->index) ||
                !kxi::streamCount(io, edges, kEdgeBytes))
                return fail();
            BRepEdge **place = &l->firstEdge;
            for (int k = 0; k < edges; ++k) {
                auto *e = static_cast<BRepEdge *>(std::calloc(1, sizeof(BRepEdge)));
                if (!e) return fail();
                *place = e;
                place = &e->next;
                int32_t face = 0, count = 0;
                if (!io.i32(e->id) || !io.i32(e->type) || !io.objRef(e->snake) || !io.i32(face) ||
                    !io.i32(e->index) || !io.i32(e->properties) ||
                    !kxi::streamCount(io, count, kContactBytes))
                    return fail();
                // An edge belongs to the face that holds it.
                if (face != f->id || !edgeById.emplace(e->id, e).second) return fail();
                e->face = f;
                if (count > 0) {
                    e->adjacencies.data =
                        static_cast<BRepAdjacency **>(std::malloc(sizeof(BRepAdjacency *) * size_t(count)));
                    if (!e->adjacencies.data) return fail();
                }
                for (int c = 0; c < count; ++c) {
                    auto *a = static_cast<BRepAdjacency *>(std::calloc(1, sizeof(BRepAdjacency)));
                    if (!a) return fail();
                    e->adjacencies.data[e->adjacencies.count++] = a;
                    Pending p{a, 0, 0};
                    if (!io.i32(a->id) || !io.i32(p.edge1) || !io.i32(p.edge2) ||
                        !streamOverlap(io, a->overlap))
                        return fail();
                    contacts.push_back(p);
                }
                int32_t next = 0;
                if (!io.i32(next) || (k + 1 < edges) != (next != 0)) return fail();
            }
            int32_t next = 0;
            if (!io.i32(next) || (j + 1 < loops) != (next != 0)) return fail();
        }
        int32_t prev = 0, next = 0;
        if (!io.i32(prev) || !io.i32(next) || prev != (f->prev ? f->prev->id : 0) ||
            (i + 1 < faces) != (next != 0))
            return fail();
    }
    // Ids to links: each contact's edges, and its twin, the other record
    // carrying its id.
    std::unordered_map<int32_t, BRepAdjacency *, kxb::MixedHash> firstOfId;
    for (const Pending &p : contacts) {
        auto e1 = edgeById.find(p.edge1), e2 = edgeById.find(p.edge2);
        if (e1 == edgeById.end() || e2 == edgeById.end()) return fail();
        p.rec->edge1 = e1->second;
        p.rec->edge2 = e2->second;
        auto [it, first] = firstOfId.emplace(p.rec->id, p.rec);
        if (!first && !it->second->twin) {
            it->second->twin = p.rec;
            p.rec->twin = it->second;
        }
    }
    return true;
}

} // namespace

namespace kxtopo {

bool streamBRep(StreamIO &io, BRep &b) { return io.reading() ? readBRep(io, b) : writeBRep(io, b); }

bool brepReferencesResolved(const BRep &b) {
    for (const BRepFace *f = b.firstFace; f; f = f->next) {
        if (!f->surface) return false;
        for (const BRepLoop *l = &f->outer; l; l = l->next)
            for (const BRepEdge *e = l->firstEdge; e; e = e->next)
                if (e->type == 4 && !e->snake) return false; // a trimming edge lost its snake
    }
    return true;
}

bool streamTriangulation(StreamIO &io, TrimSurfTriangulation *&t) {
    if (io.reading()) kx_FreeTrimSurfTriangulation(&t);
    int32_t has = t ? 1 : 0;
    if (!io.i32(has)) return false;
    if (!has) return true;
    if (io.reading()) {
        t = kx_NewTrimSurfTriangulation();
        if (!t) return false;
    }
    return kxi::streamSDAF(io, t->vertices) && kxi::streamSDAI(io, t->triangles) &&
           kxi::streamSDAI(io, t->boundary) && kxi::streamSDAI(io, t->corners);
}

} // namespace kxtopo
