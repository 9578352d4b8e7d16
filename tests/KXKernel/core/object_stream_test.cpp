// Object state streams: every object of a model streamed out and read back
// into another model gives the same records, evaluated values and
// attributes; short streams and unknown attributes fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kxkernel/kxkernel.h"
#include "kxkernel/undo.h"
#include "support/consistency.h"
#include "support/kernel_fixture.h"
#include "support/model_text_support.h"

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
    kx_OBJ p = kx_CreateObjectFromSyntax(a, "AbsPoint gq 2 -1 L:3 W:1.5 R:1 \"stern post\" / 1 2 3 ;", nullptr);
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

} // namespace
