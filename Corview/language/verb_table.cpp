/*
 * Finds a verb by number or by name and builds its usage text. The rows come from verb_rows.inc;
 * an index made on first use leads from a number to its row, while names are searched in table
 * order. GetCommandHelp relies on LookupCommand for the number and on VerbByNumber for the usage.
 */
#include "language/verb_table.h"

#include <cstdlib>
#include <strings.h>

namespace {

const VerbRow kVerbRows[] = {
#define VERB(number, name, usage) {number, name, usage},
#include "language/verb_rows.inc"
#undef VERB
};

// Verb number -> row index, filled once.
struct Index {
    // Row numbers must lie within this array, as they are used as subscripts unchecked. A number
    // without a row keeps -1, and of two rows with one number the later wins.
    int row[kVerbCount + 1];
    Index() {
        for (int &r : row)
            r = -1;
        for (int i = 0; i < static_cast<int>(std::size(kVerbRows)); ++i)
            row[kVerbRows[i].number] = i;
    }
};

const Index &TheIndex() {
    static const Index index;
    return index;
}

const char *WithoutTilde(const char *stored) { return stored[0] == '~' ? stored + 1 : stored; }

// The verb whose text stands in for a usage text, and the two without one.
constexpr int kVerbAnimate = 61;
constexpr int kVerbDynStr = 124;
constexpr int kVerbCopyright = 125;
const char kAnimateDisabled[] = "The Animate command is currently disabled.\n"
                                "Animate can be run from the main menu (\\Tools\\Animation).";

} // namespace

const VerbRow *VerbByNumber(int number) {
    if (number < 1 || number > kVerbCount) return nullptr;
    const int r = TheIndex().row[number];
    return r < 0 ? nullptr : &kVerbRows[r];
}

int LookupCommand(const char *word, std::string *name, int *documented) {
    // An empty word returns the last verb's number and leaves name and documented untouched, so a
    // caller that wants it treated as unknown must test for it, as GetCommandHelp does.
    if (!word || !*word) return kVerbCount;
    auto found = [&](const VerbRow &row) {
        if (documented) *documented = row.name[0] == '~' ? 0 : 1;
        if (name) *name = WithoutTilde(row.name);
        return row.number;
    };
    if (word[0] == '#') {
        // Read as a wide number so that one past the int range does not wrap
        // onto a verb; anything out of the table's range is unknown.
        const long long number = std::strtoll(word + 1, nullptr, 10);
        const VerbRow *row =
            number >= 1 && number <= kVerbCount ? VerbByNumber(static_cast<int>(number)) : nullptr;
        return row ? found(*row) : 0;
    }
    if (name) name->clear();
    for (const VerbRow &row : kVerbRows)
        if (strcasecmp(WithoutTilde(row.name), word) == 0) return found(row);
    return 0;
}

QString GetCommandHelp(const QString &word) {
    QString text = QStringLiteral("COMMAND USAGE\n");
    std::string name;
    const QByteArray bytes = word.toUtf8();
    const int number = LookupCommand(bytes.constData(), &name, nullptr);
    if (number == 0 || bytes.isEmpty()) return text + word + QStringLiteral(": Unknown command");
    if (number == kVerbAnimate) return QString::fromLatin1(kAnimateDisabled);
    text += QString::fromStdString(name);
    if (number == kVerbDynStr || number == kVerbCopyright)
        return text + QStringLiteral(": No help for this command");
    // The name and usage are joined without a separator, so the usage text must bring its own.
    return text + QString::fromUtf8(VerbByNumber(number)->usage);
}
