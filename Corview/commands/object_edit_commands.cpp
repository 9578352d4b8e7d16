// The handlers of the object commands: one handler for every create
// command, Edit/Attributes and Edit/Last, the support pick's Accept and
// Cancel, Show/Hide and Delete, and the measuring commands of the Tools
// menu; and the document's own commands (evaluation mode, components,
// Freeze Fit, Create/Last).
#include "commands/command_table.h"
#include "document/freeze_fit.h"
#include "document/measure_commands.h"
#include "document/object_edit.h"
#include "document/vzf_doc.h"

#include <kxkernel/entity_types.h>

namespace {

// Fails the call when ok is false and leaves it alone otherwise. It cannot end the handler that
// calls it, so Accept and Cancel test call.Failed() themselves before they touch the pending
// edits.
void NeedsPending(CommandCall &call, bool ok) {
    if (!ok) call.Fail(kCommandNoHandler, QStringLiteral("No edit is waiting for supports."));
}

// Binds Tools/Distance, Tools/Angle and Tools/Clearance.
void BindMeasureCommands(CommandTable &table) {
    // The handler copies enabled and run, because it stays in the table after this function and
    // its bind lambda are gone. The selection test comes first, so neither a box nor a quiet
    // answer is made from an unsuitable selection.
    auto bind = [&table](const char *name, bool (*enabled)(CVzfDoc &), void (*run)(CVzfDoc &)) {
        table.Bind(QLatin1String(name), [enabled, run](CommandCall &call) {
            if (!enabled(*call.doc))
                return call.Fail(kCommandNeedsSelection,
                                 QStringLiteral("The selection does not suit this command."));
            // run also serves as the key here: it is compared with RunDistance and RunAngle, and
            // anything else counts as Clearance. A fourth command bound this way would need its
            // own branch.
            if (call.quiet) {
                // Automation gets the text as the answer, with no box.
                call.result = run == RunDistance ? DistanceMessage(*call.doc)
                              : run == RunAngle  ? AngleMessage(*call.doc)
                                                 : ClearanceMessage(*call.doc);
                return;
            }
            run(*call.doc);
        });
    };
    bind("Tools/Distance", DistanceEnabled, RunDistance);
    bind("Tools/Angle", AngleEnabled, RunAngle);
    bind("Tools/Clearance", ClearanceEnabled, RunClearance);
}

} // namespace

void BindObjectCommands(CommandTable &table) {
    for (const CommandRow &row : table.Rows()) {
        // A row with id 0 gets type -1 and also fails the id test further down, so this loop binds
        // nothing for it.
        const int type = row.id ? CreateCommandType(row.id) : -1;
        if (type > 0) {
            // The type is worked out once, here, and copied into the handler, so one lambda serves
            // every create command.
            table.Bind(QString::fromLatin1(row.name),
                       [type](CommandCall &call) { call.doc->Editor().CreateObject(type); });
            continue;
        }
        const QString name = QString::fromLatin1(row.name);
        if (row.id && (name.startsWith(QLatin1String("Edit/Show/")) || name.startsWith(QLatin1String("Edit/Hide/")))) {
            // Show and Hide rows share one handler, and the id alone tells RunShowHide which row
            // was run. It is copied because row changes with each turn of the loop.
            const int id = row.id;
            table.Bind(QString::fromLatin1(row.name), [id](CommandCall &call) { call.doc->Editor().RunShowHide(id); });
        }
    }
    table.Bind(QStringLiteral("Edit/Attributes"), [](CommandCall &call) { call.doc->Editor().EditAttributes(); });
    table.Bind(QStringLiteral("Edit/Last"), [](CommandCall &call) {
        if (kx_OBJ last = call.doc->LastEdited()) call.doc->Editor().EditObject(last, false);
        else call.Fail(kCommandNoHandler, QStringLiteral("No object has been edited yet."));
    });
    table.Bind(QStringLiteral("Edit/Delete Selection Set"), [](CommandCall &call) { call.doc->Editor().OnEditDelete(); });
    table.Bind(QStringLiteral("Edit/Accept Supports Set"), [](CommandCall &call) {
        NeedsPending(call, call.doc->Editor().CountPendingEdits() > 0);
        if (!call.Failed()) call.doc->Editor().AcceptSupports();
    });
    table.Bind(QStringLiteral("Edit/Cancel Supports Set"), [](CommandCall &call) {
        NeedsPending(call, call.doc->Editor().CountPendingEdits() > 0);
        if (!call.Failed()) call.doc->Editor().CancelSupports();
    });
    BindMeasureCommands(table);
}

void BindDocumentModelCommands(CommandTable &table) {
    table.Bind(QStringLiteral("Settings/Accurate"), [](CommandCall &call) {
        // A quiet caller cannot answer the question: the switch is made.
        call.doc->ToggleAccurateEvaluation(!call.quiet);
    });
    table.Bind(QStringLiteral("File/Component/Save"), [](CommandCall &call) { call.doc->OnComponentSave(); });
    table.Bind(QStringLiteral("File/Component/Load"), [](CommandCall &call) { call.doc->OnComponentLoad(); });
    table.Bind(QStringLiteral("Tools/Special/Freeze Fit"), [](CommandCall &call) { FreezeFit(*call.doc); });
    table.Bind(QStringLiteral("Create/Last"), [](CommandCall &call) {
        // With -1 from LastCreated the command does nothing and reports no failure, unlike
        // Edit/Last, which fails when there is no last object.
        const int type = call.doc->Editor().LastCreated();
        if (type != -1) call.doc->Editor().CreateObject(type);
    });
}
