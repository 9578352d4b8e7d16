// Rules for texts that the model file carries between double quotes, shared
// by the object properties (which refuse such texts where they are set) and
// the model writer.
#ifndef KXKERNEL_BASE_TEXT_RULES_H
#define KXKERNEL_BASE_TEXT_RULES_H

namespace kxi {

// 1 when the text can be written between double quotes and read back: it
// holds no double quote, carriage return or line feed. A null text is
// writable.
__attribute__((visibility("default"))) int textWritable(const char *s);

} // namespace kxi

#endif
