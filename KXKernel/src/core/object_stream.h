// Object state streams: the defining state of an object written to and read
// from a byte stream, field by field, little-endian. The undo journal keeps
// whole objects this way; kx_StreamObject is the public form.
#ifndef KXKERNEL_OBJECT_STREAM_H
#define KXKERNEL_OBJECT_STREAM_H

#include <string>
#include <utility>
#include <vector>

#include "core/kx_internal.h"
#include "kxkernel/undo.h"

namespace kxi {

// Element transfers over a stream context; each returns false as soon as the
// transfer fails.
struct StreamIO {
    KXStreamContext *ctx;
    kx_MODEL model;    // object references resolve in it when reading
    int64_t left = -1; // bytes that remain to be read, -1 when unknown
    bool reading() const { return ctx->direction != 0; }
    // Whether n more bytes can be there: counts read are checked before
    // anything is allocated for them.
    bool fits(int64_t n) const { return n >= 0 && (left < 0 || n <= left); }
    bool raw(void *p, int n) {
        if (n == 0) return true;
        if (reading() && !fits(n)) return false;
        if (ctx->transfer(ctx->user, p, n) == 0) return false;
        if (reading() && left >= 0) left -= n;
        return true;
    }
    bool i32(int32_t &v);
    bool u32(uint32_t &v);
    bool u8(uint8_t &v);
    bool f64(double &v);
    bool text(std::string &s, bool &isNull);
    bool text(std::string &s) {
        bool n = false;
        return text(s, n);
    }
    bool objRef(kx_OBJ &o);
};

// Elements shared by the class streams of the families above core (their
// evaluators stream the state they keep of their own through
// TypeEvaluators::stream). Each returns false as soon as a transfer fails.
bool streamArray(StreamIO &io, s_Array &a);     // kernel array, sized on reading
bool streamSDAI(StreamIO &io, SDAI &a);         // count, then the integers
bool streamSDAF(StreamIO &io, SDAF &a);         // count, then the doubles
bool streamHandles(StreamIO &io, SDAH &a);      // count, then object references
bool streamDoubles(StreamIO &io, double *v, int n);
// The same encodings over the standard containers the evaluators keep.
bool streamHandles(StreamIO &io, std::vector<kx_OBJ> &a);
bool streamInts(StreamIO &io, std::vector<int> &a);
bool streamReals(StreamIO &io, std::vector<double> &a);
// A count of items of at least `itemBytes` bytes each: false for a negative
// count or, when reading, one that the bytes left cannot hold.
bool streamCount(StreamIO &io, int32_t &n, int64_t itemBytes);

// Attribute values of a streamed object: name and raw bytes.
using StreamedAttrs = std::vector<std::pair<std::string, std::string>>;

// Writes the object's state (type number first) and, with `attrs`, its
// attribute values. A surface's owed tables are written as made, when they
// can be made; with `keepOwed` (the undo journal's images) they are written
// as they stand, and the debt goes in writeOwedTables' record after it.
bool writeObjectState(StreamIO &io, kx_OBJ o, bool attrs, bool keepOwed = false);
// The tables a surface owes and the divisions they are owed for, after its
// state in an undo image; readOwedTables puts them back on the object read
// from that state (nothing for other objects; false when the record does
// not read).
bool writeOwedTables(StreamIO &io, kx_OBJ o);
bool readOwedTables(StreamIO &io, kx_OBJ o);
// For an object read without that record: a valid surface with neither its
// point table nor the debt of it comes back not valid.
void settleOwedTables(kx_OBJ o);
// Reads a state written by writeObjectState into a fresh object that belongs
// to no model yet (its model field is set for the references); null on
// failure. The dependents listed in the stream are not kept: dependents add
// themselves when they are linked.
kx_OBJ readObjectState(StreamIO &io, bool attrs, StreamedAttrs *attrValues);
// Links a streamed object into its model after `after` (at the front for
// null, at the end for `atEnd`), journals its creation, sets its attributes
// and error, registers it with its supports and reports callback 3. False
// when an attribute is not registered in the model (the object stays).
bool linkStreamedObject(kx_OBJ o, kx_OBJ after, bool atEnd, const StreamedAttrs &attrs);
// Whether two objects have the same definition: type, integers, strings,
// supports and reals, and the value and code of Real and Formula objects.
bool sameDefinition(kx_OBJ a, kx_OBJ b);
// Moves the state of `from` (a streamed scratch object) into `to`, which
// keeps its name, id, place, dependents and attributes; `from` is freed.
// A scratch object that came back valid brings its computed state too and
// `to` is valid afterwards (the result is true); otherwise `to` is left
// unevaluated.
bool takeObjectState(kx_OBJ to, kx_OBJ from);

} // namespace kxi

#endif
