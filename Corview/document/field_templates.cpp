/*
 * Expands the generated rows of field_templates.inc into two constant tables and answers lookups
 * by entity type number. Template lookups go through RowOf, which indexes directly, and
 * TemplateLines then splits the text found into letters, label and default. KindOfLetters
 * classifies such letters, while annotations come from a switch and choice lists from a search of
 * the second table. Nothing here changes after start-up, and an unknown type gives 0, an empty
 * text or an empty list.
 */
#include "document/field_templates.h"

#include "document/token_string.h"

#include <kxkernel/entity_ids.h>

#include <cstdlib>

namespace {

struct TemplateRow {
    int type;
    const char *name;
    int id;
    const char *text;
};

// The included file mixes three kinds of macro line, so all three must be defined at each
// inclusion, with the unwanted ones expanding to nothing. They are undefined afterwards so that
// the next table can define them differently.
const TemplateRow kTemplates[] = {
#define FIELD_TEMPLATE(type, name, id, text) {type, name, id, text},
#define CHOICE_LIST(type, index, lines)
#define CREATE_COMMAND(id, name)
#include "document/field_templates.inc"
#undef FIELD_TEMPLATE
#undef CHOICE_LIST
#undef CREATE_COMMAND
};

struct ChoiceRow {
    int type;
    int index; // 0: every index
    const char *lines;
};

const ChoiceRow kChoices[] = {
#define FIELD_TEMPLATE(type, name, id, text)
#define CHOICE_LIST(type, index, lines) {type, index, lines},
#define CREATE_COMMAND(id, name)
#include "document/field_templates.inc"
#undef FIELD_TEMPLATE
#undef CHOICE_LIST
#undef CREATE_COMMAND
};

// Type 5 is looked up in slot 4, and the type stored there must also be 5. A missing or misplaced
// row therefore gives null rather than another type's template.
const TemplateRow *RowOf(int type) {
    // The rows are in type-number order from 1.
    constexpr int n = static_cast<int>(sizeof kTemplates / sizeof kTemplates[0]);
    if (type < 1 || type > n || kTemplates[type - 1].type != type) return nullptr;
    return &kTemplates[type - 1];
}

} // namespace

int GetTypeDefaultsStringId(int type) {
    const TemplateRow *row = RowOf(type);
    return row ? row->id : 0;
}

const char *FieldTemplateText(int type) {
    const TemplateRow *row = RowOf(type);
    return row ? row->text : "";
}

// For example, "d;Radius;1.0" gives letters "d", label "Radius" and default "1.0". An empty token
// ends the loop, so a type without a template gives an empty list.
std::vector<TemplateLine> TemplateLines(int type) {
    std::vector<TemplateLine> lines;
    CTokenString all(QString::fromLatin1(FieldTemplateText(type)));
    for (;;) {
        CTokenString line = all.NextTokenChar(QLatin1Char('\n'));
        if (line.IsEmpty()) break;
        TemplateLine out;
        out.letters = line.NextTokenChar(QLatin1Char(';')).Text();
        out.label = line.NextTokenChar(QLatin1Char(';')).Text();
        // The default is what is left after the label's ";".
        out.defaultText = line.NextTokenChar(QLatin1Char('\n')).Text();
        lines.push_back(out);
    }
    return lines;
}

// Closing parentheses are skipped too, so "(d)" gives 'd'. A character outside Latin-1 converts to
// 0 and reads as no letter.
char KindLetter(const QString &letters) {
    for (QChar c : letters)
        if (c != QLatin1Char('(') && c != QLatin1Char(')')) return c.toLatin1();
    return 0;
}

FieldKind KindOfLetters(const QString &letters) {
    const char c = KindLetter(letters);
    switch (c) {
    case 0: return FieldKind::Unknown;
    case 'd': case 'f': case 't': case 'K': return FieldKind::Real;
    case 'T': return FieldKind::TypeIndex;
    case 'i': return FieldKind::Integer;
    case 'b': return FieldKind::Byte;
    case 'g': return FieldKind::FileName;
    default: break;
    }
    // Case matters: 't' was taken as a real and 'T' as a type index above, so neither belongs in
    // this list. A letter found nowhere is Unknown.
    static const char kObjectLetters[] = "qhremGWSpFnNlLXyajCcZsAJRzEMBukvwXxoIDOQ";
    for (const char *p = kObjectLetters; *p; ++p)
        if (*p == c) return FieldKind::Support;
    return FieldKind::Unknown;
}

QString TypeValueAnnotation(int type, int tIndex, int value) {
    auto pick = [value](std::initializer_list<std::pair<int, const char *>> rows) {
        for (const auto &r : rows)
            if (r.first == value) return QString::fromLatin1(r.second);
        return QString();
    };
    switch (type) {
    case KX_TYPE_FRAMEPOINT:
        return pick({{0, "(free drag)"}, {1, "(x pinned)"}, {2, "(y pinned)"}, {3, "(x+y pinned)"},
                     {4, "(z pinned)"}, {5, "(x+z pinned)"}, {6, "(y+z pinned)"}, {7, "(no drag)"}});
    case KX_TYPE_XYZBEAD: case KX_TYPE_XYZRING: case KX_TYPE_XCURVE: case KX_TYPE_XLOFTSURF:
        // 'W' + 1 is 'X', so values 1 to 3 name the axes X, Y and Z.
        if (value >= 1 && value <= 3) return QStringLiteral("(%1)").arg(QChar('W' + value));
        return {};
    case KX_TYPE_PROXBEAD: case KX_TYPE_PROXRING: case KX_TYPE_PROXMAGNET:
        if (tIndex == 1) return pick({{0, "(Minimum)"}, {1, "(Maximum)"}});
        if (tIndex == 2) return pick({{0, "(no limits)"}, {1, "(limited 0-1)"}});
        return {};
    case KX_TYPE_XYZMAGNET:
        if (value >= 1 && value <= 3) {
            // The remainder makes the axis pairs cyclic: 1 gives (Y, Z), 2 gives (Z, X) and 3
            // gives (X, Y).
            const int a = value % 3;
            return QStringLiteral("(%1, %2)").arg(QChar('X' + a)).arg(QChar('X' + (a + 1) % 3));
        }
        return {};
    case KX_TYPE_CONIC:
        return pick({{1, "(ellipse)"}, {2, "(hyperbola, +)"}, {3, "(hyperbola, -)"}, {4, "(catenary)"}});
    case KX_TYPE_EXPDCURVE:
        return pick({{1, "(+x)"}, {2, "(+y)"}, {3, "(+z)"}, {-1, "(-x)"}, {-2, "(-y)"}, {-3, "(-z)"}});
    case KX_TYPE_EDGESNAKE:
        return pick({{1, "(v = 0, +)"}, {2, "(u = 1, +)"}, {3, "(v = 1, +)"}, {4, "(u = 0, +)"},
                     {-1, "(v = 0, -)"}, {-2, "(u = 1, -)"}, {-3, "(v = 1, -)"}, {-4, "(u = 0, -)"}});
    case KX_TYPE_UVSNAKE:
        return pick({{1, "(u=const, +)"}, {2, "(v=const, +)"}, {-1, "(u=const, -)"}, {-2, "(v=const, -)"}});
    case KX_TYPE_FILLET: return QStringLiteral("(G%1)").arg(value);
    case KX_TYPE_TRIMSURF: return pick({{1, "Arc-length"}, {2, "Divisions"}, {3, "Subdivisions"}});
    case KX_TYPE_DEGENSURF: return pick({{1, "(u=t)"}, {2, "(v=t)"}, {-1, "(u=1-t)"}, {-2, "(v=1-t)"}});
    case KX_TYPE_RBFILLET: return pick({{0, "(+,+)"}, {1, "(-,+)"}, {2, "(+,-)"}, {3, "(-,-)"}});
    default: return {};
    }
}

// The first matching row wins, so a row with index 0 must come after any row for a particular
// index of the same type, or it hides that row.
QStringList TypeValueChoices(int type, int tIndex) {
    for (const ChoiceRow &row : kChoices)
        if (row.type == type && (row.index == 0 || row.index == tIndex))
            return QString::fromLatin1(row.lines).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return {};
}

// "-2. text" gives -2. A line with no dot, with nothing before the dot or with something other
// than an integer there is refused, and value keeps what it held.
bool ChoiceLineValue(const QString &line, int &value) {
    const int dot = line.indexOf(QLatin1Char('.'));
    if (dot <= 0) return false;
    bool ok = false;
    const int v = line.left(dot).trimmed().toInt(&ok);
    if (!ok) return false;
    value = v;
    return true;
}
