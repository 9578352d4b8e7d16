// The field templates of the entity types: for each type the list of fields
// a user fills in to create or edit an object of it (kind letters, label,
// default), the short annotations shown behind some type-index values and
// the choice lists offered when such a value is edited. The table itself is
// data (field_templates.inc), generated from the text that defines it.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The string identifier of a type's template (40002 to 40325), 0 for a
// number that is no type with a template.
int GetTypeDefaultsStringId(int type);
// The template text of a type ("" for a number without one); lines end
// with "\n", each "letters;label;default".
const char *FieldTemplateText(int type);

// One field line, split as the readers split it: runs of ";" count as one,
// so a line that starts with a stray ";" reads like the same line without.
struct TemplateLine {
    QString letters;
    QString label;
    QString defaultText;
};
std::vector<TemplateLine> TemplateLines(int type);

// What a line holds, decided by its first letter other than "(".
enum class FieldKind { Support, Real, TypeIndex, Integer, Byte, FileName, Unknown };
FieldKind KindOfLetters(const QString &letters);
// The kind letter of a line: its first letter other than "(" (0 for none).
char KindLetter(const QString &letters);

// The text behind a type-index value ("" when none is defined); tIndex
// counts the type's "T" lines from 1.
QString TypeValueAnnotation(int type, int tIndex, int value);
// The choice lines offered for a type-index value; empty when the type has
// no choice list for that index.
QStringList TypeValueChoices(int type, int tIndex);
// The number a choice line stands for: the text before its first ".".
bool ChoiceLineValue(const QString &line, int &value);
