// The Edit, Tools and Help commands of the main window that work through
// dialogs. ConnectDialogCommands hooks them to the window's menu entries
// (the toolbar buttons run the same entries); the dialogs are made on first
// use and stay with the window, keeping their state from one use to the
// next.
#pragma once

#include <QObject>

namespace flotan {

class FormHost;
class UnitsDialog;
class CriticalPointsDialog;
class OrientationDialog;
class AboutDialog;
class PreferencesDialog;
class AcceptDataDialog;
class RmpdDialog;
class DraftsFreeboardsDialog;
class AddWeightDialog;

class DialogCommands : public QObject {
public:
    explicit DialogCommands(FormHost &form);

    void EditUnits();
    void EditOrientation();
    void EditCriticalPoints();
    void EditPreferences();
    void EditAddWeight();
    void ToolsZcgFromRmpd();
    // Sink and trim from freeboards (drafts false) or drafts (true).
    void ToolsSinkTrim(bool drafts);
    void HelpAbout();

    UnitsDialog &Units();
    CriticalPointsDialog &CriticalPoints();
    OrientationDialog &Orientation();
    AboutDialog &About();
    PreferencesDialog &PreferencesForm();
    AcceptDataDialog &AcceptData();
    RmpdDialog &Rmpd();
    DraftsFreeboardsDialog &DraftsFreeboards();
    AddWeightDialog &AddWeight();

private:
    FormHost &form_;
    UnitsDialog *units_ = nullptr;
    CriticalPointsDialog *critPts_ = nullptr;
    OrientationDialog *orientation_ = nullptr;
    AboutDialog *about_ = nullptr;
    PreferencesDialog *preferences_ = nullptr;
    AcceptDataDialog *acceptData_ = nullptr;
    RmpdDialog *rmpd_ = nullptr;
    DraftsFreeboardsDialog *draftsFbs_ = nullptr;
    AddWeightDialog *addWeight_ = nullptr;
};

// Connects the dialog commands to the window's menu entries.
void ConnectDialogCommands(FormHost &form);
// The window's dialog commands (made by ConnectDialogCommands).
DialogCommands *DialogCommandsOf(FormHost &form);

} // namespace flotan
