// Rules for texts that the model file carries between double quotes, shared
// by the object properties (which refuse such texts where they are set) and
// the model writer.
#ifndef KXKERNEL_BASE_TEXT_RULES_H
#define KXKERNEL_BASE_TEXT_RULES_H

namespace kxi {

// What the model reader keeps of a quoted text or a comment, and of a line
// after the model part (KX_TEXTVALUE_MAX and KX_POSTLINE_MAX of the
// reader's interface): the setters refuse longer texts.
constexpr int kFileTextMax = 255;
constexpr int kPostLineMax = 254;
// What the reader keeps of a byte string (KX_BYTEVALUE_MAX): a BYTE
// attribute written to the file holds no more.
constexpr int kFileBytesMax = 256;

// 1 when the text can be written between double quotes and read back: it
// holds no double quote, carriage return or line feed. A null text is
// writable.
__attribute__((visibility("default"))) int textWritable(const char *s);

// 1 when the text is no longer than the model reader keeps of a quoted
// text (kFileTextMax characters); a null text fits.
__attribute__((visibility("default"))) int textFitsFile(const char *s);

} // namespace kxi

#endif
