/*
 * Runs the commands behind the main window's dialogs. Each command gets its dialog from an
 * accessor that creates it at the first call, prepares it where needed, and blocks in exec() until
 * it closes; some then go on to refresh the window or save preferences. One DialogCommands object,
 * a child of the window, holds the dialogs and is found again by its object name.
 */
#include "dialog_commands.h"
#include "flotan/position.h"

#include <QAction>

#include "dialog_forms.h"
#include "form_host.h"

namespace flotan {

DialogCommands::DialogCommands(FormHost &form) : QObject(form.Window()), form_(form) {
    // DialogCommandsOf searches for this very name, so the two must be changed together.
    setObjectName("DialogCommands");
}

// The dialogs belong to the window (Qt parent) and live as long as it.
UnitsDialog &DialogCommands::Units() { return *(units_ ? units_ : units_ = new UnitsDialog(form_)); }
CriticalPointsDialog &DialogCommands::CriticalPoints() {
    return *(critPts_ ? critPts_ : critPts_ = new CriticalPointsDialog(form_));
}
OrientationDialog &DialogCommands::Orientation() {
    return *(orientation_ ? orientation_ : orientation_ = new OrientationDialog(form_));
}
AboutDialog &DialogCommands::About() { return *(about_ ? about_ : about_ = new AboutDialog(form_.Window())); }
PreferencesDialog &DialogCommands::PreferencesForm() {
    return *(preferences_ ? preferences_ : preferences_ = new PreferencesDialog(form_));
}
AcceptDataDialog &DialogCommands::AcceptData() {
    return *(acceptData_ ? acceptData_ : acceptData_ = new AcceptDataDialog(form_.Window()));
}
// Asking for this dialog also creates the accept-data dialog, whose reference it is given. The
// drafts and freeboards dialog shares the same one.
RmpdDialog &DialogCommands::Rmpd() { return *(rmpd_ ? rmpd_ : rmpd_ = new RmpdDialog(form_, AcceptData())); }
DraftsFreeboardsDialog &DialogCommands::DraftsFreeboards() {
    return *(draftsFbs_ ? draftsFbs_ : draftsFbs_ = new DraftsFreeboardsDialog(form_, AcceptData()));
}
AddWeightDialog &DialogCommands::AddWeight() {
    return *(addWeight_ ? addWeight_ : addWeight_ = new AddWeightDialog(form_));
}

// Fill comes before each exec because the dialog is reused and would otherwise still show entries
// from a cancelled run.
void DialogCommands::EditUnits() {
    Units().Fill();
    Units().exec();
}

void DialogCommands::EditOrientation() {
    Orientation().Fill();
    Orientation().exec();
}

void DialogCommands::EditCriticalPoints() {
    CriticalPoints().Fill();
    CriticalPoints().exec();
    // Confirmed or not, the named points are moved to the current position
    // again and the heights redisplayed.
    Hull &h = form_.hull;
    for (int i = 0; i < 6; ++i) {
        if (QString::fromStdString(h.CritPtName[size_t(i)]).trimmed().isEmpty()) continue;
        // The transform works in place, so it gets a copy; CritPtPos keeps the position in the
        // hull's own axes and the result goes to CritPtMoved.
        float p[3] = {h.CritPtPos[i][0], h.CritPtPos[i][1], h.CritPtPos[i][2]};
        Module1::TransformPoints(p, h.Sink, h.Trim, h.Heel);
        for (int a = 0; a < 3; ++a)
            h.CritPtMoved[i][a] = p[a];
    }
    form_.ShowHydrostatics();
    form_.UpdateCGPosition();
}

void DialogCommands::EditPreferences() {
    PreferencesForm().Fill();
    PreferencesForm().exec();
    // Both saves run however the dialog was closed, writing whatever form_.prefs holds by then.
    prefs::SaveColors(form_.prefs);
    prefs::SaveLineWidths(form_.prefs);
}

void DialogCommands::EditAddWeight() { AddWeight().exec(); }

void DialogCommands::ToolsZcgFromRmpd() { Rmpd().exec(); }

void DialogCommands::ToolsSinkTrim(bool drafts) {
    // One dialog serves both menu entries, so the mode must be set before every showing.
    DraftsFreeboards().SetMode(drafts);
    DraftsFreeboards().exec();
}

void DialogCommands::HelpAbout() { About().exec(); }

void ConnectDialogCommands(FormHost &form) {
    // The window owns this object as its Qt parent, so nothing here deletes it. Being the context
    // of the connections, it also ends them when it goes.
    auto *c = new DialogCommands(form);
    auto hook = [c](QAction *a, void (DialogCommands::*command)()) {
        // A null entry is skipped, which covers a findChild that finds no Help action.
        if (a) QObject::connect(a, &QAction::triggered, c, [c, command] { (c->*command)(); });
    };
    hook(form.MnuEditUnits, &DialogCommands::EditUnits);
    hook(form.MnuEditOrientation, &DialogCommands::EditOrientation);
    hook(form.MnuEditCritPts, &DialogCommands::EditCriticalPoints);
    hook(form.MnuEditPreferences, &DialogCommands::EditPreferences);
    hook(form.MnuEditAddWt, &DialogCommands::EditAddWeight);
    hook(form.MnuToolsZCGfromRMPD, &DialogCommands::ToolsZcgFromRmpd);
    hook(form.Window()->findChild<QAction *>("MnuHelpAbout"), &DialogCommands::HelpAbout);
    // These two entries share one command that takes an argument, so they cannot go through hook.
    QObject::connect(form.MnuToolsFreeboards, &QAction::triggered, c, [c] { c->ToolsSinkTrim(false); });
    QObject::connect(form.MnuToolsDrafts, &QAction::triggered, c, [c] { c->ToolsSinkTrim(true); });
}

DialogCommands *DialogCommandsOf(FormHost &form) {
    // The class declares no Q_OBJECT, so it is looked up by name as a plain QObject. The cast is
    // unchecked: no other direct child of the window may bear the name. The result is null until
    // ConnectDialogCommands has run.
    return static_cast<DialogCommands *>(
        form.Window()->findChild<QObject *>("DialogCommands", Qt::FindDirectChildrenOnly));
}

} // namespace flotan
