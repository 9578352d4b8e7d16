// The Rendering Options dialog of a render view: object colours or one
// colour, the background colour, the light direction, the line objects and
// mesh lines shown, and transparency. The caller sets m_values, runs exec()
// and reads m_values; Make Default writes the values to the program's
// settings and the profile's "Display" section while the dialog stays open.
#pragma once

#include "dialogs/field_binders.h"

#include <QDialog>

struct ProgramSettings;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace platform {
class Profile;
}

// The options of one render view, as the dialog edits them.
struct RenderOptions {
    int monochrome = 0;       // 0 object colours, 1 one colour
    int monochromeColour = 0; // 0 to 255; the view uses its value & 15
    int background[3] = {0, 0, 0};
    int lightLat = 35, lightLon = 135; // degrees
    bool showContours = false, showSnakes = false, showCurves = false, showMesh = false;
    bool transparent = false;
    bool operator==(const RenderOptions &o) const;
};

class CRendOptDlg : public QDialog {
    Q_OBJECT
public:
    // Make Default writes into settings and profile (either may be null).
    CRendOptDlg(QWidget *parent, ProgramSettings *settings, platform::Profile *profile);
    RenderOptions m_values;
    int exec() override;
    // Make &Default: checks the fields, then sets the program's values and
    // writes the profile keys. False when a field is refused.
    bool OnMakeDefault();
    // The widgets to fields exchange (tests run it without showing).
    bool Exchange(bool quiet = false);
    void Load();

    QLineEdit *m_colourEdit = nullptr;
    QLabel *m_colourLabel = nullptr;
    QRadioButton *m_objectColours = nullptr, *m_monoButton = nullptr;

private:
    void accept() override;
    FieldBinders m_binders;
    ProgramSettings *m_settings;
    platform::Profile *m_profile;
};

// Runs the dialog on a view's options: 0 cancelled (options untouched), 1
// accepted unchanged, 2 accepted with a change (options replaced).
int RunRenderOptionsDialog(QWidget *parent, RenderOptions &options, ProgramSettings *settings,
                           platform::Profile *profile);
