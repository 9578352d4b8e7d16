// The model side of the Variable edit: its fields as texts (value and
// limits each a number or the name of a real-valued object), the checks
// between them, and their application to the Variable itself.
#pragma once

#include "document/vzf_doc.h"

#include <kxkernel/kxbase.h>

#include <QString>
#include <QStringList>

struct VariableFields {
    QString name;
    int layer = 0;
    QString userData;
    QString value, low, high; // a number, a name, or (limits) empty for none
    QString units;            // " L^2" and the like, empty when dimensionless
    bool locked = false;
    bool operator==(const VariableFields &) const = default;
};

// The fields of a Variable, numbers with the decimals its units ask for.
VariableFields ReadVariableFields(kx_OBJ variable);
// The real-valued objects that may supply its value or limits: every one
// but the Variable and what depends on it, as "type name" items.
QStringList VariableSources(kx_OBJ variable, QStringList *names = nullptr);
// The checks between value, limits and units; the message, empty when good.
QString CheckVariableFields(kx_OBJ variable, const VariableFields &fields);
// One field of a Variable: the name of an object the list offers (its
// value and the object), or a number; false for anything else.
bool ReadVariableSource(kx_OBJ variable, const QString &text, double &value, kx_OBJ &object);
// Applies the changed fields; empty on success, else the message.
QString ApplyVariableEdit(CVzfDoc &doc, kx_OBJ variable, const VariableFields &before, const VariableFields &after,
                          bool creating);
