// Object state streams: every object of a model streamed out and read back
// into another model gives the same records, evaluated values and
// attributes; short streams and unknown attributes fail cleanly.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kxkernel/kxkernel.h"
#include "kxkernel/undo.h"
#include "mesh/mesh_support.h"
#include "support/consistency.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"
#include "support/surface_builders.h"

namespace {

struct Buffer {
    std::string bytes;
    size_t at = 0;
    long failAfter = -1; // fail a transfer that would pass this many bytes
    static int transfer(void *user, void *p, int n) {
        auto *b = static_cast<Buffer *>(user);
        if (b->failAfter >= 0 && long(b->at + size_t(n)) > b->failAfter) return 0;
        return b->move(p, n);
    }
    bool writing = true;
    int move(void *p, int n) {
        if (writing) {
            bytes.append(static_cast<const char *>(p), size_t(n));
            at += size_t(n);
            return 1;
        }
        if (at + size_t(n) > bytes.size()) return 0;
        std::memcpy(p, bytes.data() + at, size_t(n));
        at += size_t(n);
        return 1;
    }
};

const char *kModel = R"(Vesmar 1.34 
Units: m kg
Attribute: Owner STRING   ("yard 12")
Attribute: Count INTEGER   (42)
Attribute: Raw BYTE   ((0A FF 00))
BeginModel;
AbsPoint p1 1 1 / 0 0 0 ;
AbsPoint p2 2 -1 L:3 W:1.5 R:1 "stern post" / 1 2 3 ;
AbsPoint p3 1 1 / 4 5 6 ;
Variable len / 2.5 L ( 0.5, 10 ) ;
Variable ang / 30 ;
Formula f / { len * 2 + SIN( ang ) } L ;
RelPoint rp 1 1 / p1 len 0 1 ;
Line l1 1 1 10x1 / * p1 p2 ;
BCurve bc 3 1 8x2 / * 1
    { p1 p2 p3 } ;
ObjectList ol /
    { p1 p2 p3 } ;
KnotList kl /
    { 0.000000 0.500000 1.000000 } ;
PolyGraph pg /
    { * 0.000000 * 1.000000 } ;
AbsBead bd 1 1 / l1 0.500000 ;
RuledSurf rs 2 1 1 1 1 1 1 / * l1 bc ;
EndModel;
)";

using Streams = kxtest::KernelTest;

TEST_F(Streams, EveryObjectOutAndBackIsTheSame) {
    kx_MODEL a = kxtest::readText(kModel);
    ASSERT_NE(a, nullptr);
    s_AttributeDef *owner = nullptr;
    kx_FindAttribute(a, "Owner", &owner);
    kx_SetStringAttribute(kx_GetObjectFromName(a, "p3"), owner, "dock");
    kx_MODEL b = kxtest::readText("Vesmar 1.34 \nUnits: m kg\nAttribute: Owner STRING   (\"yard 12\")\n"
                                  "Attribute: Count INTEGER   (42)\nAttribute: Raw BYTE   ((0A FF 00))\n"
                                  "BeginModel;\nEndModel;\n");
    ASSERT_NE(b, nullptr);
    // The list-size attributes that reading the first model registered.
    kx_RegisterAttribute(b, "KXKListCount", KX_ATTR_INTEGER, KX_ATTR_SYSTEM, nullptr);
    kx_RegisterAttribute(b, "KXKListSize0", KX_ATTR_INTEGER, KX_ATTR_SYSTEM, nullptr);
    for (kx_OBJ o = kx_GetModelFirstObj(a); o; o = kx_GetObjectNextObj(o)) {
        SCOPED_TRACE(kx_GetObjectName(o));
        Buffer buf;
        KXStreamContext out{0, &buf, Buffer::transfer};
        kx_OBJ src = o;
        ASSERT_EQ(kx_StreamObject(&out, a, &src), 1);
        buf.writing = false;
        buf.at = 0;
        KXStreamContext in{1, &buf, Buffer::transfer};
        kx_OBJ copy = nullptr;
        ASSERT_EQ(kx_StreamObject(&in, b, &copy), 1);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(buf.at, buf.bytes.size());
        EXPECT_STREQ(kx_GetObjectName(copy), kx_GetObjectName(o));
    }
    BBox box{};
    kx_GetModelBBox(a, 0, &box); // the extents the reader took from the points
    kx_SetModelBBox(b, &box);
    EXPECT_EQ(kxtest::writeText(b), kxtest::writeText(a));
    kxtest::expectLinksConsistent(b);
    // Evaluated again, the copies give the same values as the originals.
    for (kx_OBJ o = kx_GetModelFirstObj(a); o; o = kx_GetObjectNextObj(o)) {
        kx_OBJ c = kx_GetObjectFromName(b, kx_GetObjectName(o));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(kx_ForceValidTable(c), kx_ForceValidTable(o)) << kx_GetObjectName(o);
        if (kx_GetObjectClass(o) == 1) {
            double p[3] = {0}, q[3] = {1};
            EXPECT_EQ(kx_EvalPoint(c, q), kx_EvalPoint(o, p));
            for (int i = 0; i < 3; ++i)
                EXPECT_DOUBLE_EQ(q[i], p[i]) << kx_GetObjectName(o);
        }
        s_Array ta, tb;
        kx_InitializeArray(&ta, kx_ARRAY_DOUBLE);
        kx_InitializeArray(&tb, kx_ARRAY_DOUBLE);
        int nua = 0, nva = 0, nub = 0, nvb = 0;
        const int ra = kx_GetFromTable(o, &nua, &nva, 0, 3, &ta);
        const int rb = kx_GetFromTable(c, &nub, &nvb, 0, 3, &tb);
        EXPECT_EQ(ra, rb) << kx_GetObjectName(o);
        EXPECT_EQ(nua, nub);
        EXPECT_EQ(nva, nvb);
        if (ra == 1 && rb == 1 && ta.nDim == tb.nDim) {
            size_t n = ta.nDim > 0 ? 1 : 0;
            for (int d = 0; d < ta.nDim; ++d) {
                EXPECT_EQ(ta.lower[d], tb.lower[d]);
                EXPECT_EQ(ta.upper[d], tb.upper[d]);
                n *= size_t(ta.upper[d] - ta.lower[d] + 1);
            }
            EXPECT_EQ(std::memcmp(ta.data, tb.data, n * sizeof(double)), 0) << kx_GetObjectName(o);
        }
        kx_Redim(&ta, 0);
        kx_Redim(&tb, 0);
    }
}

TEST_F(Streams, ShortStreamsAndUnknownAttributesFail) {
    kx_MODEL a = kxtest::readText(kModel);
    ASSERT_NE(a, nullptr);
    kx_OBJ p2 = kx_GetObjectFromName(a, "p2");
    s_AttributeDef *raw = nullptr;
    kx_FindAttribute(a, "Raw", &raw);
    const unsigned char bytes[3] = {1, 2, 3};
    kx_SetBytesAttribute(p2, raw, 3, bytes);
    Buffer buf;
    KXStreamContext out{0, &buf, Buffer::transfer};
    ASSERT_EQ(kx_StreamObject(&out, a, &p2), 1);
    for (size_t cut : {size_t(0), size_t(3), size_t(30), buf.bytes.size() - 1}) {
        Buffer part;
        part.bytes = buf.bytes.substr(0, cut);
        part.writing = false;
        KXStreamContext in{1, &part, Buffer::transfer};
        kx_OBJ copy = nullptr;
        kx_MODEL b = kx_CreateModel("Vesmar", nullptr);
        EXPECT_EQ(kx_StreamObject(&in, b, &copy), 0) << cut;
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(kx_NObjects(b), 0);
        kx_DestroyModel(b);
    }
    // No context, or one without a transfer: refused before any byte moves.
    KXStreamContext noTransfer{0, &buf, nullptr};
    EXPECT_EQ(kx_StreamObject(nullptr, a, &p2), 0);
    EXPECT_EQ(kx_StreamObject(&noTransfer, a, &p2), 0);
    // A model without the attribute: the object is made, the result is 0.
    Buffer whole = buf;
    whole.writing = false;
    whole.at = 0;
    KXStreamContext in{1, &whole, Buffer::transfer};
    kx_MODEL b = kx_CreateModel("Vesmar", nullptr);
    kx_OBJ copy = nullptr;
    EXPECT_EQ(kx_StreamObject(&in, b, &copy), 0);
    EXPECT_NE(copy, nullptr);
}

// The head of an object's stream is the base stream: the whole-object
// stream is the type number followed by it; the flag word keeps only the
// streamed bits; the name follows in its 17 bytes.
TEST_F(Streams, ObjectBaseIsTheHeadOfEveryObjectStream) {
    kx_MODEL a = kxtest::readText(kModel);
    ASSERT_NE(a, nullptr);
    for (const char *name : {"p2", "bc", "kl", "rs"}) {
        kx_OBJ o = kx_GetObjectFromName(a, name);
        ASSERT_NE(o, nullptr) << name;
        Buffer base, whole;
        KXStreamContext cb{0, &base, Buffer::transfer}, cw{0, &whole, Buffer::transfer};
        ASSERT_EQ(kx_StreamObjectBase(&cb, o), 1) << name;
        ASSERT_EQ(kx_StreamObject(&cw, a, &o), 1) << name;
        ASSERT_GT(whole.bytes.size(), base.bytes.size() + 4) << name;
        EXPECT_EQ(whole.bytes.substr(4, base.bytes.size()), base.bytes) << name;
        uint32_t flags = 0;
        std::memcpy(&flags, base.bytes.data(), 4);
        EXPECT_EQ(flags & ~0xF0007F7Fu, 0u) << name;
        EXPECT_EQ(std::string(base.bytes.data() + 4), name);
    }
    // Refused: reading over a linked object, a failed transfer, no object.
    kx_OBJ p1 = kx_GetObjectFromName(a, "p1");
    Buffer b;
    KXStreamContext rd{1, &b, Buffer::transfer}, wr{0, &b, Buffer::transfer};
    ASSERT_EQ(kx_StreamObjectBase(&wr, p1), 1);
    b.writing = false;
    b.at = 0;
    EXPECT_EQ(kx_StreamObjectBase(&rd, p1), 0);
    Buffer f;
    f.failAfter = 10;
    KXStreamContext ff{0, &f, Buffer::transfer};
    EXPECT_EQ(kx_StreamObjectBase(&ff, p1), 0);
    EXPECT_EQ(kx_StreamObjectBase(&wr, nullptr), 0);
}

// Little-endian field writers for the expected stream.
struct Golden {
    std::string b;
    void i32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(char(uint32_t(v) >> (8 * i) & 0xFF));
    }
    void f64(double v) {
        uint64_t u = 0;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(char(u >> (8 * i) & 0xFF));
    }
    void text(const char *s) {
        if (!s) return i32(0);
        i32(int32_t(std::strlen(s) + 1));
        b.append(s, std::strlen(s) + 1);
    }
};

// The whole stream of a point, field by field as the layout gives it: the
// head (flags, 17 name bytes, layer byte, remark, integers, supports and
// reals, strings, dependents, error, details, id, list sizes), the visible
// fields (the box in 56 bytes, the colour's low byte, visibility, unit
// weight, an empty table chain), the position, then the error code and
// the attributes.
TEST_F(Streams, PointStreamHasTheLayoutsBytes) {
    kx_MODEL a = kxtest::readText(kModel);
    ASSERT_NE(a, nullptr);
    // A point no other object uses: no dependents.
    kx_OBJ p =
        kx_CreateObjectFromSyntax(a, "AbsPoint gq 2 -1 L:3 W:1.5 R:1 \"stern post\" / 1 2 3 ;", nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(kx_ForceValidTable(p), 1);
    ASSERT_STREQ(kx_GetObjectRemark(p), "stern post");
    Buffer out;
    KXStreamContext cw{0, &out, Buffer::transfer};
    ASSERT_EQ(kx_StreamObject(&cw, a, &p), 1);
    ASSERT_GE(out.bytes.size(), 8u);
    Golden g;
    g.i32(kx_GetObjectType(p));
    g.b.append(out.bytes, 4, 4); // the flag word, checked by the test above
    char name[17] = "gq";
    g.b.append(name, 17);
    g.b.push_back(char(kx_GetObjectLayer(p)));
    g.text("stern post");
    g.i32(kx_NIntegers(p));
    for (int i = 0; i < kx_NIntegers(p); ++i) {
        int32_t v = 0;
        kx_GetObjectInt(p, i, &v);
        g.i32(v);
    }
    g.i32(3); // three reals, each kind 6 and its value
    for (double v : {1.0, 2.0, 3.0}) {
        g.b.push_back(char(6));
        g.f64(v);
    }
    g.i32(0); // strings
    g.i32(0); // dependents
    g.i32(0); // error
    g.text(nullptr);
    g.i32(kx_GetObjectId(p));
    g.i32(0); // list sizes
    BBox box{};
    kx_GetObjectBBox(p, &box);
    for (int i = 0; i < 3; ++i)
        g.f64(box.min[i]);
    for (int i = 0; i < 3; ++i)
        g.f64(box.max[i]);
    g.i32(box.valid);
    g.i32(0);
    g.b.push_back(char(kx_GetObjectColor(p) & 0xFF));
    g.i32(kx_GetObjectVis(p));
    g.f64(1.5);
    g.i32(0); // no table chain nodes
    for (double v : {1.0, 2.0, 3.0})
        g.f64(v);
    g.i32(0); // error
    g.i32(0); // attributes
    // The flag word and the name's tail come from the object itself; the
    // name bytes after its end are compared as written.
    ASSERT_EQ(out.bytes.size(), g.b.size());
    for (size_t i = 11; i < 25; ++i)
        g.b[i] = out.bytes[i];
    EXPECT_EQ(out.bytes, g.b);
}

// Doubles travel bit for bit (a NaN's payload, -0, infinities) and a name
// of the full 16 characters survives; a damaged item kind in the reals and
// supports (neither a literal nor a support) is refused, not taken for one
// or the other.
TEST_F(Streams, OddRealsTravelExactlyAndBadItemKindsAreRefused) {
    kx_MODEL a = kxtest::readText(kModel);
    ASSERT_NE(a, nullptr);
    kx_OBJ p = kx_CreateObjectFromSyntax(a, "AbsPoint abcdefghijklmnop 1 1 / 1 2 3 ;", nullptr);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(kx_ForceValidTable(p), 1);
    Buffer out;
    KXStreamContext cw{0, &out, Buffer::transfer};
    ASSERT_EQ(kx_StreamObject(&cw, a, &p), 1);
    // The position is the last three doubles before the error code and the
    // attribute count.
    const size_t at = out.bytes.size() - 8 - 24;
    const uint64_t odd[3] = {0x7FF8000000012345ull, 0x8000000000000000ull, 0xFFF0000000000000ull};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 8; ++k)
            out.bytes[at + 8 * size_t(i) + size_t(k)] = char(odd[i] >> (8 * k) & 0xFF);
    Buffer in = out;
    in.writing = false;
    in.at = 0;
    KXStreamContext cr{1, &in, Buffer::transfer};
    kx_MODEL b = kx_CreateModel("Vesmar", nullptr);
    kx_OBJ copy = nullptr;
    ASSERT_EQ(kx_StreamObject(&cr, b, &copy), 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(kx_GetObjectName(copy), "abcdefghijklmnop");
    Buffer again;
    KXStreamContext cw2{0, &again, Buffer::transfer};
    ASSERT_EQ(kx_StreamObject(&cw2, b, &copy), 1);
    EXPECT_EQ(again.bytes, out.bytes);
    kx_DestroyModel(b);

    // The first item's kind byte: type, flags, name, layer, no remark, the
    // integers, the item count.
    const size_t kindAt = 4 + 4 + 17 + 1 + 4 + 4 + 4 * size_t(kx_NIntegers(p)) + 4;
    ASSERT_EQ(out.bytes[kindAt], char(KXRS_LITERAL));
    for (int bad : {0, 2, 5, 7}) {
        Buffer dam = out;
        dam.writing = false;
        dam.at = 0;
        dam.bytes[kindAt] = char(bad);
        KXStreamContext cd{1, &dam, Buffer::transfer};
        kx_MODEL c = kx_CreateModel("Vesmar", nullptr);
        kx_OBJ got = nullptr;
        EXPECT_EQ(kx_StreamObject(&cd, c, &got), 0) << bad;
        EXPECT_EQ(got, nullptr) << bad;
        EXPECT_EQ(kx_NObjects(c), 0) << bad;
        kx_DestroyModel(c);
    }
}

// A read that names supports the model does not hold: those places are
// null and the object is made all the same, registered with the supports
// that are there; it then fails to evaluate instead of using a stale
// support.
TEST_F(Streams, SupportsMissingFromTheModelReadAsNull) {
    kx_MODEL a = kxtest::readText(kModel);
    ASSERT_NE(a, nullptr);
    kx_MODEL b = kxtest::readText("Vesmar 1.34 \nUnits: m kg\nBeginModel;\n"
                                  "AbsPoint p1 1 1 / 0 0 0 ;\nAbsPoint p3 1 1 / 4 5 6 ;\nEndModel;\n");
    ASSERT_NE(b, nullptr);
    kx_RegisterAttribute(b, "KXKListCount", KX_ATTR_INTEGER, KX_ATTR_SYSTEM, nullptr);
    kx_RegisterAttribute(b, "KXKListSize0", KX_ATTR_INTEGER, KX_ATTR_SYSTEM, nullptr);
    auto copyInto = [&](const char *name) {
        kx_OBJ src = kx_GetObjectFromName(a, name);
        Buffer buf;
        KXStreamContext out{0, &buf, Buffer::transfer};
        EXPECT_EQ(kx_StreamObject(&out, a, &src), 1) << name;
        buf.writing = false;
        buf.at = 0;
        KXStreamContext in{1, &buf, Buffer::transfer};
        kx_OBJ copy = nullptr;
        EXPECT_EQ(kx_StreamObject(&in, b, &copy), 1) << name;
        EXPECT_EQ(buf.at, buf.bytes.size()) << name;
        return copy;
    };
    kx_OBJ list = copyInto("ol");
    ASSERT_NE(list, nullptr);
    kx_OBJ p1 = kx_GetObjectFromName(b, "p1"), p3 = kx_GetObjectFromName(b, "p3");
    std::vector<kx_OBJ> sups;
    for (int i = 0; i < 3; ++i) {
        kx_OBJ s = reinterpret_cast<kx_OBJ>(1);
        kx_GetObjectUnrealSup(list, i, &s);
        sups.push_back(s);
    }
    EXPECT_EQ(sups, (std::vector<kx_OBJ>{p1, nullptr, p3}));
    EXPECT_EQ(kx_NDependents(p1), 1);
    EXPECT_EQ(kx_NDependents(p3), 1);
    // A bead on a line the model lacks.
    kx_OBJ bead = copyInto("bd");
    ASSERT_NE(bead, nullptr);
    kx_OBJ host = reinterpret_cast<kx_OBJ>(1);
    kx_GetObjectUnrealSup(bead, 0, &host);
    EXPECT_EQ(host, nullptr);
    kx_InvalidateObject(bead);
    EXPECT_EQ(kx_ForceValidTable(bead), 0);
    EXPECT_EQ(kx_GetObjectValid(bead), 0);
    kx_DestroyModel(b);
}

} // namespace

namespace {

std::vector<double> arrayValues(const s_Array *a) {
    std::vector<double> v;
    if (!a || a->nDim < 1 || !a->data) return v;
    size_t n = 1;
    for (int d = 0; d < a->nDim; ++d)
        n *= size_t(a->upper[d] - a->lower[d] + 1);
    if (a->kind == kx_ARRAY_REAL || a->kind == kx_ARRAY_DOUBLE) {
        const double *p = static_cast<const double *>(a->data);
        v.assign(p, p + n);
    } else {
        const int32_t *p = static_cast<const int32_t *>(a->data);
        v.assign(p, p + n);
    }
    return v;
}

// Every class record with computed state, streamed out of an evaluated
// object and read back in its place: each comes back valid with the same
// tables, bit for bit, and is not evaluated again, whether its evaluator
// keeps state of its own (arc data, poly chains, procedure drivers,
// trimmed boundaries and triangulations, mesh records and locations) or
// not.
class StateStreams : public kxtest::KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        evaluated().clear();
        kx_SetCallback(KXCB_OBJECT_EVALUATED,
                       [](void *arg) { evaluated()[static_cast<KXEvaluatedNote *>(arg)->object]++; });
    }
    void TearDown() override {
        kx_SetCallback(KXCB_OBJECT_EVALUATED, nullptr);
        KernelTest::TearDown();
    }
    static std::map<kx_OBJ, int> &evaluated() {
        static std::map<kx_OBJ, int> m;
        return m;
    }
    // What an object has computed: its table (curves, snakes, surfaces,
    // solids), its point, its breaks, points between its table's nodes,
    // a trimmed surface's triangulation and boundary, a mesh's record, a
    // mesh snake's locations, its table chain (every field of every node,
    // the reference object by its address).
    static std::vector<double> state(kx_OBJ o) {
        std::vector<double> v;
        const int nodes = kx_GetTableChainNumNodes(o);
        v.push_back(nodes);
        for (int n = 0; n < nodes; ++n) {
            const TableChain *c = kx_GetObjectTableChainNode(o, n);
            v.insert(v.end(), {double(c->rows), double(c->columns), double(c->lines), double(c->level),
                               double(reinterpret_cast<uintptr_t>(c->reference))});
            v.insert(v.end(), c->points, c->points + size_t(c->rows) * size_t(c->columns));
            for (int k = 0; k < c->lines; ++k)
                v.insert(v.end(), {double(c->line[k].first), double(c->line[k].color)});
        }
        s_Array t;
        kx_InitializeArray(&t, kx_ARRAY_DOUBLE);
        int nu = 0, nv = 0;
        if (kx_GetFromTable(o, &nu, &nv, 0, 3, &t) == 1) {
            const std::vector<double> q = arrayValues(&t);
            v.insert(v.end(), q.begin(), q.end());
        }
        kx_Redim(&t, 0);
        double p[3];
        if (kx_GetObjectClass(o) == KX_CLASS_POINT && kx_EvalPoint(o, p)) v.insert(v.end(), p, p + 3);
        if (kx_GetObjectClass(o) == KX_CLASS_CURVE && kx_GetObjectSubClass(o) != 'N') {
            const int n = kx_NumCurveBreaks(o, -1);
            v.push_back(n);
            for (int k = 1; k <= n; ++k)
                v.push_back(kx_GetCurveBreak(o, -1, k)->t);
            // A snake's breaks in (u, v), which the snakes made on it carry.
            const int ns = kx_NumSnakeBreaks(o, -1);
            v.push_back(ns);
            for (int k = 1; k <= ns; ++k) {
                const s_Break *b = kx_GetSnakeBreak(o, -1, k);
                v.insert(v.end(), {b->t, double(b->order), b->left[0], b->right[1]});
            }
            // Between the nodes: arcs from their circle data, poly and
            // procedural curves through their chains and drivers.
            s_Array at, out;
            kx_InitializeArray(&at, kx_ARRAY_DOUBLE);
            kx_InitializeArray(&out, kx_ARRAY_DOUBLE);
            kx_Redim(&at, 1, 0, 2);
            kx::A1(&at, 0) = 0.137;
            kx::A1(&at, 1) = 0.5;
            kx::A1(&at, 2) = 0.861;
            kx_Redim(&out, 3, 0, 2, 0, 1, 1, 3);
            v.push_back(kx_Curve(o, &at, 0, 1, &out));
            const std::vector<double> q = arrayValues(&out);
            v.insert(v.end(), q.begin(), q.end());
            kx_Redim(&at, 0);
            kx_Redim(&out, 0);
        }
        int a = 0, b = 0, c = 0;
        if (kx_GetObjectClass(o) == KX_CLASS_SOLID)
            if (const s_Array *s = kx_GetSolidTable(o, &a, &b, &c)) {
                const std::vector<double> q = arrayValues(s);
                v.insert(v.end(), q.begin(), q.end());
            }
        if (kx_GetObjectClass(o) == KX_CLASS_SURFACE)
            if (const s_Array *h = kx_GetSurfaceHermiteTable(o)) {
                const std::vector<double> q = arrayValues(h);
                v.insert(v.end(), q.begin(), q.end());
            }
        if (kx_GetObjectType(o) == KX_TYPE_TRIMSURF) {
            if (const TrimSurfTriangulation *tr = kx_GetTrimSurfTriangulation(o)) {
                v.insert(v.end(), tr->vertices.data, tr->vertices.data + tr->vertices.count);
                v.insert(v.end(), tr->triangles.data, tr->triangles.data + tr->triangles.count);
                v.insert(v.end(), tr->boundary.data, tr->boundary.data + tr->boundary.count);
            } else {
                v.push_back(-1);
            }
            const TrimBoundary *bd = kx_GetTrimSurfBoundary(o);
            const s_Array *uv = nullptr, *xyz = nullptr;
            const SDAI *starts = nullptr, *corners = nullptr;
            if (bd && kx_GetTrimBoundaryTables(bd, &uv, &xyz, &starts, &corners)) {
                for (const s_Array *q : {uv, xyz}) {
                    const std::vector<double> w = arrayValues(q);
                    v.insert(v.end(), w.begin(), w.end());
                }
                for (int i = 0; i <= 6; ++i)
                    for (int j = 0; j <= 6; ++j) {
                        const double at[2] = {i / 6.0, j / 6.0};
                        v.push_back(kx_ClassifyPtWrtTrimSurf(o, at, 0.0, nullptr));
                        v.push_back(kx_Get2DDistFromBoundary(bd, at));
                    }
            }
        }
        if (kx_GetObjectClass(o) == 14)
            if (const TriMeshData *m = kx_GetTriMeshData(o)) {
                for (const s_Array *q :
                     {&m->xyz, &m->tri, &m->nabors, &m->links, &m->boundary, &m->normals}) {
                    const std::vector<double> w = arrayValues(q);
                    v.insert(v.end(), w.begin(), w.end());
                }
                for (int n : {m->nnodes, m->nlinks, m->nbdry, m->ntris, m->nloops, m->node_tris.count})
                    v.push_back(n);
            }
        // A real's value; a B-rep's faces, loops, edges and contacts, every
        // link by the id it reaches, and a composite surface's cached mesh.
        double value = 0;
        if (kx_GetObjectClass(o) == KX_CLASS_REAL && kx_GetRealValue(o, &value)) v.push_back(value);
        auto brep = [&v](const BRep *b) {
            v.insert(v.end(), {double(b->properties), b->tolerance});
            for (const BRepFace *f = b->firstFace; f; f = f->next) {
                v.insert(v.end(), {double(f->id), double(reinterpret_cast<uintptr_t>(f->surface)),
                                   double(f->index), double(f->properties), f->prev ? f->prev->id : 0.0});
                for (const BRepLoop *l = &f->outer; l; l = l->next) {
                    v.insert(v.end(), {double(l->id), double(l->type), double(l->index)});
                    for (const BRepEdge *e = l->firstEdge; e; e = e->next) {
                        v.insert(v.end(), {double(e->id), double(e->type), double(e->face->id),
                                           double(reinterpret_cast<uintptr_t>(e->snake)), double(e->index),
                                           double(e->properties), double(e->adjacencies.count)});
                        for (int k = 0; k < e->adjacencies.count; ++k) {
                            const BRepAdjacency *a = e->adjacencies.data[k];
                            v.insert(v.end(),
                                     {double(a->id), double(a->edge1->id), double(a->edge2->id),
                                      a->twin ? double(a->twin->edge1->id) : -1.0, a->twin == a ? 1.0 : 0.0,
                                      double(a->overlap.kind), double(a->overlap.sameDirection)});
                            if (a->overlap.kind == kx_CvOvrlapRANGE)
                                v.insert(v.end(), &a->overlap.u.parmRange[0][0],
                                         &a->overlap.u.parmRange[0][0] + 4);
                            else
                                v.insert(v.end(), {double(a->overlap.u.vx.vertexId), a->overlap.u.vx.parm1,
                                                   a->overlap.u.vx.parm2, a->overlap.u.vx.point[2]});
                        }
                    }
                }
            }
        };
        if (kx_GetObjectType(o) == KX_TYPE_COMPSURF) {
            BRep *b = nullptr;
            v.push_back(kx_EvalCompSurf(o, &b));
            if (b) brep(b);
            if (const TrimSurfTriangulation *tr = kx_GetCompSurfTriangulation(o)) {
                v.insert(v.end(), tr->vertices.data, tr->vertices.data + tr->vertices.count);
                v.insert(v.end(), tr->triangles.data, tr->triangles.data + tr->triangles.count);
            }
        }
        if (kx_GetObjectType(o) == KX_TYPE_BREPSOLID) {
            BRepSolid *so = nullptr;
            v.push_back(kx_EvalBRepSolid(o, &so));
            if (so) {
                brep(&so->outer);
                v.push_back(so->nVoids);
                for (int i = 0; i < so->nVoids; ++i)
                    brep(&so->voids[i]);
            }
        }
        if (kx_GetObjectSubClass(o) == 'N') {
            const SDAofTMLocn *locs = nullptr;
            s_Array *table = nullptr;
            int periodic = -1;
            v.push_back(kx_GetTMSnakeLocns(o, &locs, &table, &periodic));
            v.push_back(periodic);
            for (int i = 0; locs && i < locs->count; ++i) {
                v.push_back(locs->data[i]->facet);
                v.insert(v.end(), locs->data[i]->weights, locs->data[i]->weights + 3);
            }
            const std::vector<double> w = arrayValues(table);
            v.insert(v.end(), w.begin(), w.end());
        }
        return v;
    }
};

TEST_F(StateStreams, EachRecordKindComesBackWithItsComputedState) {
    kxtest::SurfaceBuilder sb(model);
    using kxtest::build;
    // The six faces of an axis-aligned cube with corner (x, y, z) and side
    // a, after the arguments given, with the tolerance exponent first.
    auto box = [&](double x, double y, double z, double a, std::vector<kxtest::Arg> args = {-6.0}) {
        using P = std::array<double, 3>;
        auto quad = [&](P p, P q, P r, P t) {
            return sb.bsurf({{p[0], p[1], p[2]}, {q[0], q[1], q[2]}, {r[0], r[1], r[2]}, {t[0], t[1], t[2]}},
                            2, 1, 1);
        };
        const double X = x + a, Y = y + a, Z = z + a;
        for (kx_OBJ f : {quad({x, y, z}, {x, Y, z}, {X, y, z}, {X, Y, z}),
                         quad({x, y, Z}, {X, y, Z}, {x, Y, Z}, {X, Y, Z}),
                         quad({x, y, z}, {X, y, z}, {x, y, Z}, {X, y, Z}),
                         quad({x, Y, z}, {x, Y, Z}, {X, Y, z}, {X, Y, Z}),
                         quad({x, y, z}, {x, y, Z}, {x, Y, z}, {x, Y, Z}),
                         quad({X, y, z}, {X, Y, z}, {X, y, Z}, {X, Y, Z})})
            args.emplace_back(f);
        return args;
    };
    auto pt = [&](const char *n, double x, double y, double z) { return kxtest::point(model, n, x, y, z); };
    kx_OBJ p1 = pt("p1", 0, 0, 0), p2 = pt("p2", 4, 1, 0), p3 = pt("p3", 6, 3, 1), p4 = pt("p4", 8, 2, 0);
    kx_OBJ q1 = pt("q1", 0, 0, 2), q2 = pt("q2", 4, 1, 2), q3 = pt("q3", 6, 3, 3), q4 = pt("q4", 8, 2, 2);
    kx_OBJ l1 = build(model, "l1", "Line", {kx_DEFAULTOBJECT, p1, p4}, {10, 1});
    kx_OBJ l2 = build(model, "l2", "Line", {kx_DEFAULTOBJECT, q1, q4}, {10, 1});
    kx_OBJ bc = build(model, "bc", "BCurve", {kx_DEFAULTOBJECT, p1, p2, p3, p4}, {8, 2, 1}, {4});
    kx_OBJ bc2 = build(model, "bc2", "BCurve", {kx_DEFAULTOBJECT, q1, q2, q3, q4}, {8, 2, 3}, {4});
    kx_OBJ rs = build(model, "rs", "RuledSurf", {kx_DEFAULTOBJECT, bc, bc2}, {8, 1, 4, 1, 0});
    kx_OBJ m1 = build(model, "m1", "AbsMagnet", {rs, 0.2, 0.3});
    kx_OBJ m2 = build(model, "m2", "AbsMagnet", {rs, 0.8, 0.7});
    kx_OBJ m3 = build(model, "m3", "AbsMagnet", {rs, 0.3, 0.8});
    kx_OBJ s1 = build(model, "s1", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1});
    kx_OBJ s2 = build(model, "s2", "LineSnake", {kx_DEFAULTOBJECT, m2, m3}, {8, 1});
    kx_OBJ s3 = build(model, "s3", "LineSnake", {kx_DEFAULTOBJECT, m3, m1}, {8, 1});
    kx_OBJ l3 = build(model, "l3", "Line", {kx_DEFAULTOBJECT, p4, q4}, {10, 1});
    // A locus: a point carried along the line by a bead.
    kx_OBJ carrier = build(model, "cb", "AbsBead", {l1, 0.3});
    kx_OBJ moving = build(model, "mv", "RelPoint", {carrier, 0.5, 0.0, 1.0});
    // The same for a magnet moved in v by a graph.
    kx_OBJ mm = build(model, "mm", "AbsMagnet", {rs, 0.3, 0.9});
    kx_OBJ graph = build(model, "gr", "BGraph", {0.0, 1.0}, {1}, {2});
    // A flat mesh of 4 x 4 squares, with magnets, a snake through them and a
    // ring on a second snake.
    kxtest::MeshLists grid = kxtest::flatGrid(4, 4, 2.0, 2.0);
    kx_OBJ mesh = kxtest::ltMesh(model, "M", grid);
    kx_OBJ g0 = build(model, "G0", "TMAbsMagnet", {mesh, 0.2, 0.3}, {1});
    kx_OBJ g1 = build(model, "G1", "TMAbsMagnet", {mesh, 0.3, 0.3}, {12});
    kx_OBJ g2 = build(model, "G2", "TMAbsMagnet", {mesh, 0.5, 0.2}, {25});
    kx_OBJ ringHost = build(model, "RS", "TMBSnake", {kx_DEFAULTOBJECT, g0, g2}, {10, 1, 1, 0}, {2});
    build(model, "vf", "Variable", {1.5, 0.0, 10.0});
    const std::vector<kx_OBJ> all = {
        build(model, "pt", "AbsPoint", {1.0, 2.0, 3.0}),
        build(model, "bd", "AbsBead", {bc, 0.4}),
        build(model, "mg", "AbsMagnet", {rs, 0.4, 0.6}),
        build(model, "rg", "AbsRing",
              {build(model, "sn0", "LineSnake", {kx_DEFAULTOBJECT, m1, m2}, {8, 1}), 0.3}),
        build(model, "ln", "Line", {kx_DEFAULTOBJECT, p2, q3}, {10, 1}),
        build(model, "sn", "LineSnake", {kx_DEFAULTOBJECT, m2, m1}, {12, 1}),
        build(model, "bs", "BCurve", {kx_DEFAULTOBJECT, q1, q2, q3, q4}, {8, 2, 1}, {4}),
        build(model, "sf", "RuledSurf", {kx_DEFAULTOBJECT, l1, bc2}, {8, 1, 4, 1, 0}),
        build(model, "dv", "DevSurf", {l1, l2}, {16, 1, 4, 1, 0}),
        build(model, "so", "RuledSolid", {kx_DEFAULTOBJECT, sb.plane(0, 0, 1, 1, 0), sb.plane(0, 0, 1, 1, 1)},
              {4, 1, 4, 1, 4, 1, 0}),
        build(model, "ar", "Arc", {kx_DEFAULTOBJECT, p1, p2, p3}, {8, 1, 1}),
        build(model, "pc", "PolyCurve", {kx_DEFAULTOBJECT, l1, 0.5, l3, 1.0}, {24, 1}, {2}),
        build(model, "ps", "PolySnake2", {kx_DEFAULTOBJECT, s1, s2}, {16, 1}, {2}),
        build(model, "pr", "ProcCurve", {kx_DEFAULTOBJECT, moving, carrier}, {8, 1}, {1}),
        build(model, "pn", "ProcSnake", {kx_DEFAULTOBJECT, mm, kx_DEFAULTOBJECT, graph}, {8, 1}, {2}),
        build(model, "ts", "TrimSurf", {rs, s1, s2, s3}, {8, 1, 8, 1, 0, 1, 60}, {3}),
        kxtest::ltMesh(model, "M2", grid),
        build(model, "G3", "TMAbsMagnet", {mesh, 0.6, 0.1}, {7}),
        build(model, "TS", "TMBSnake", {kx_DEFAULTOBJECT, g0, g1, g2}, {10, 1, 1, 0}, {3}),
        build(model, "R", "TMAbsRing", {ringHost, 0.4}),
        // Cuts at x = 2, 4, 6: nodes of contour points with their surface
        // and level.
        build(model, "xc", "XContours", {2.0, 2.0, rs}, {0, 2}, {1}),
        build(model, "bsn", "BSnake",
              {kx_DEFAULTOBJECT, m1, m2, build(model, "mb", "AbsMagnet", {rs, 0.5, 0.1})}, {8, 1, 3}, {3}),
        // A corner at its middle magnet: one break in (u, v).
        build(model, "bs1", "BSnake", {kx_DEFAULTOBJECT, m1, m2, m3}, {7, 1, 1}, {3}),
        sb.plane(0, 0, 3, 2, 1),
        // A plane object: its chain is the rectangle drawn for it.
        build(model, "xp", "XPlane", {1.5}),
        // Reals: a value, and a formula of another.
        build(model, "vr", "Variable", {2.5, 0.0, 10.0}),
        kx_CreateObjectFromSyntax(model, "Formula fm / { vf * 2 + 1 } ;", nullptr),
        // A box of six faces as one closed composite surface (its mesh made
        // before it is streamed), and a solid of a box holding a void.
        build(model, "cs", "CompSurf", box(0, 0, 0, 4), {1, 0, 200}, {6}),
        build(model, "bso", "BRepSolid", box(0, 0, 0, 4, box(1, 1, 1, 2)), {1, 0}, {12}),
    };
    for (kx_OBJ o : all) {
        ASSERT_NE(o, nullptr);
        const std::string name = kx_GetObjectName(o);
        SCOPED_TRACE(name);
        ASSERT_EQ(kx_ForceValidTable(o), 1) << kx_GetObjectError(o);
        const std::vector<double> before = state(o);
        ASSERT_FALSE(before.empty());
        Buffer buf;
        KXStreamContext out{0, &buf, Buffer::transfer};
        kx_OBJ src = o;
        ASSERT_EQ(kx_StreamObject(&out, model, &src), 1);
        kx_ObjectDestroy(o);
        ASSERT_EQ(kx_GetObjectFromName(model, name.c_str()), nullptr);
        // Cut short anywhere, the stream is refused and leaves nothing.
        const int count = kx_NObjects(model);
        for (size_t cut = buf.bytes.size() / 5; cut < buf.bytes.size(); cut += buf.bytes.size() / 5 + 1) {
            Buffer part;
            part.bytes = buf.bytes.substr(0, cut);
            part.writing = false;
            KXStreamContext shortIn{1, &part, Buffer::transfer};
            kx_OBJ none = nullptr;
            EXPECT_EQ(kx_StreamObject(&shortIn, model, &none), 0) << cut;
            EXPECT_EQ(none, nullptr);
            EXPECT_EQ(kx_NObjects(model), count);
        }
        buf.writing = false;
        buf.at = 0;
        KXStreamContext in{1, &buf, Buffer::transfer};
        kx_OBJ back = nullptr;
        ASSERT_EQ(kx_StreamObject(&in, model, &back), 1);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(buf.at, buf.bytes.size());
        EXPECT_EQ(name, kx_GetObjectName(back));
        EXPECT_EQ(kx_GetObjectValid(back), 1);
        // Streamed out again before anything is asked of it: the same bytes,
        // so that nothing was left behind to be made again on demand.
        Buffer again;
        KXStreamContext out2{0, &again, Buffer::transfer};
        kx_OBJ copy = back;
        ASSERT_EQ(kx_StreamObject(&out2, model, &copy), 1);
        EXPECT_EQ(again.bytes, buf.bytes);
        evaluated().clear();
        EXPECT_EQ(state(back), before);
        EXPECT_EQ(evaluated()[back], 0);
    }
}

// A composite surface read back in a model that no longer names one of its
// faces' surfaces: its B-rep is not used, and it is made again on demand.
TEST_F(StateStreams, CompositeSurfaceWithAFaceGoneIsMadeAgain) {
    kxtest::SurfaceBuilder sb(model);
    std::vector<kxtest::Arg> args{-6.0};
    for (double z : {0.0, 1.0})
        args.emplace_back(sb.plane(0, z, 1, 1, 0));
    kx_OBJ cs = kxtest::build(model, "cs", "CompSurf", args, {1, 0, 50}, {2});
    ASSERT_EQ(kx_ForceValidTable(cs), 1) << kx_GetObjectError(cs);
    BRep *b = nullptr;
    ASSERT_EQ(kx_EvalCompSurf(cs, &b), 1);
    kx_OBJ face = b->firstFace->surface;
    Buffer buf;
    KXStreamContext out{0, &buf, Buffer::transfer};
    ASSERT_EQ(kx_StreamObject(&out, model, &cs), 1);
    kx_ObjectDestroy(cs);
    ASSERT_EQ(kx_SetObjectName(face, "gone"), 0);
    buf.writing = false;
    buf.at = 0;
    KXStreamContext in{1, &buf, Buffer::transfer};
    kx_OBJ back = nullptr;
    ASSERT_EQ(kx_StreamObject(&in, model, &back), 1);
    EXPECT_EQ(kx_GetObjectValid(back), 0);
    // Made again from what it still has: one surface, no composite of two.
    EXPECT_EQ(kx_EvalCompSurf(back, &b), 0);
}

} // namespace
