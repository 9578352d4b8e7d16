// Shared pieces of the model text writer: the record formatter used by the
// model writer and the check of texts written between double quotes.
#ifndef KXKERNEL_MODEL_TEXT_H
#define KXKERNEL_MODEL_TEXT_H

#include <memory>
#include <string>

#include "base/text_rules.h"
#include "core/kx_internal.h"

namespace kxi {

// Temporary attribute holding the exact bytes of a record the reader refused
// for a NUL byte; the writer gives them back in place of the record.
inline constexpr const char *kRecordBytesName = "RecordBytes";

// Appends the record text of the object (no trailing line feed) to out.
// precision -1 selects full precision, any other value places mode. Returns
// false when out of memory.
bool appendObjectRecord(kx_OBJ o, int precision, std::string &out);

// The record formatter of a whole write: the formats of the model's reals
// and what a record needs of each type are looked up once for all the
// records. append gives the text appendObjectRecord gives.
class ObjectRecordWriter {
public:
    explicit ObjectRecordWriter(int precision);
    ~ObjectRecordWriter();
    ObjectRecordWriter(const ObjectRecordWriter &) = delete;
    ObjectRecordWriter &operator=(const ObjectRecordWriter &) = delete;
    bool append(kx_OBJ o, std::string &out);

private:
    struct Context;
    std::unique_ptr<Context> ctx_;
};

// Replaces the characters that would end a line of model text (CR, LF) by
// blanks, and with quotes set also double quotes by apostrophes, so the text
// can stand on one line or between double quotes.
std::string oneLineText(const char *s, bool quotes);

} // namespace kxi

#endif
