// The handlers of the object commands: one handler for every create
// command, Edit/Attributes and Edit/Last, the support pick's Accept and
// Cancel, Show/Hide and Delete, and the measuring commands of the Tools
// menu.
#include "commands/command_table.h"
#include "document/measure_commands.h"
#include "document/object_edit.h"

#include <kxkernel/entity_types.h>

namespace {

// Only marks the call as failed and does not leave the handler, so the caller must test
// call.Failed() before it goes on.
void NeedsPending(CommandCall &call, bool ok) {
    if (!ok) call.Fail(kCommandNoHandler, QStringLiteral("No edit is waiting for supports."));
}

} // namespace

void BindObjectCommands(CommandTable &table) {
    for (const CommandRow &row : table.Rows()) {
        const int type = row.id ? CreateCommandType(row.id) : -1;
        // CreateCommandType gives -1 for an id that is no create command, and id 0 is never looked
        // up; both fall through to the name tests below.
        if (type > 0) {
            table.Bind(QString::fromLatin1(row.name),
                       [type](CommandCall &call) { call.doc->Editor().CreateObject(type); });
            continue;
        }
        const QString name = QString::fromLatin1(row.name);
        if (row.id && (name.startsWith(QLatin1String("Edit/Show/")) || name.startsWith(QLatin1String("Edit/Hide/")))) {
            // The id is captured by value, so the handler does not depend on the row; RunShowHide
            // finds the action by this id in its own table.
            const int id = row.id;
            table.Bind(QString::fromLatin1(row.name), [id](CommandCall &call) { call.doc->Editor().RunShowHide(id); });
        }
    }
    table.Bind(QStringLiteral("Edit/Attributes"), [](CommandCall &call) { call.doc->Editor().EditAttributes(); });
    table.Bind(QStringLiteral("Edit/Last"), [](CommandCall &call) {
        // False marks an existing object: with true the edit would work on the object itself, and
        // Cancel would destroy it.
        if (kx_OBJ last = call.doc->LastEdited()) call.doc->Editor().EditObject(last, false);
        else call.Fail(kCommandNoHandler, QStringLiteral("No object has been edited yet."));
    });
    table.Bind(QStringLiteral("Edit/Delete Selection Set"), [](CommandCall &call) { call.doc->Editor().OnEditDelete(); });
    table.Bind(QStringLiteral("Edit/Accept Supports Set"), [](CommandCall &call) {
        // AcceptSupports just returns 0 when nothing waits, so the test here turns that into a
        // failed call.
        NeedsPending(call, call.doc->Editor().CountPendingEdits() > 0);
        if (!call.Failed()) call.doc->Editor().AcceptSupports();
    });
    table.Bind(QStringLiteral("Edit/Cancel Supports Set"), [](CommandCall &call) {
        NeedsPending(call, call.doc->Editor().CountPendingEdits() > 0);
        // This ends the pick, not the edit, which resumes with its field as it was.
        if (!call.Failed()) call.doc->Editor().CancelSupports();
    });
    BindMeasureCommands(table);
}
