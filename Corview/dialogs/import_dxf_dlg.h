// The DXF import: its options dialog (the entity kinds, the insert frame,
// the point-merging tolerance, the scale, the layer and two switches), the
// settings the document keeps between imports, and File/Import/DXF.
#pragma once

#include <kxkernel/kxbase.h>

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class CVzfDoc;
class DocHost;

// What a document remembers of its last DXF import.
struct DxfImportSettings {
    int kinds = 255; // bit 0 points, 1 lines, 2 arcs and circles, 3 polylines, 4 splines
    // The insert frame by name (empty: the default object); kept as a name so
    // that a frame deleted since is never used.
    QString insertFrame;
    double tolerance = 0.0;
    int layer = 0;
    int makeFramePoints = 0;
    int preserveColours = 0;
    double scale = 1.0;
};
// The settings of a document (made with the defaults on first use).
DxfImportSettings &DxfImportSettingsOf(CVzfDoc &doc);

class CImportDXFDlg : public QDialog {
    Q_OBJECT
public:
    explicit CImportDXFDlg(kx_MODEL model, QWidget *parent = nullptr);

    int m_arcs = 0;
    int m_lines = 0;
    int m_points = 0;
    int m_polylines = 0;
    int m_splines = 0;
    int m_makeFramePoints = 0;
    int m_preserveColours = 0;
    QString m_layer;          // "%d. %s"
    double m_tolerance = 0.0;
    QString m_insertFrame;    // full name of the insert frame
    double m_scale = 0.0;
    QString m_inputFile;      // at most 260 characters
    kx_MODEL m_model;

    // Puts the fields into the controls and fills the insert-frame list.
    void showEvent(QShowEvent *event) override;
    void accept() override;
    // The Layer button: asks for a layer number 0 to 255 with the layer
    // prompt (which lists the named layers).
    void OnLayer();
    // The prompt of the Layer button (tests replace it): true with a number.
    static bool (*&LayerPrompt())(kx_MODEL model, int &layer);

    QComboBox *FrameList() const { return m_frames; }
    QCheckBox *KindBox(int bit) const { return m_kinds[bit]; }
    QLineEdit *ToleranceEdit() const { return m_tolEdit; }
    QLineEdit *ScaleEdit() const { return m_scaleEdit; }
    QLineEdit *LayerEdit() const { return m_layerEdit; }
    QPushButton *LayerButton() const { return m_layerButton; }

private:
    void ToControls();
    bool m_shown = false;
    QCheckBox *m_kinds[5] = {};
    QCheckBox *m_framePoints, *m_colours;
    QLineEdit *m_layerEdit, *m_tolEdit, *m_scaleEdit, *m_fileEdit;
    QComboBox *m_frames;
    QPushButton *m_layerButton;
};

// The "%d. %s" text of a layer.
QString DxfLayerText(kx_MODEL model, int layer);

// Imports the DXF file into the document with the settings, as the command
// does after its dialog. The kernel's code; codes 1 and 2 change nothing,
// every other code that made objects is one change of the model (history
// line "Imported DXF file: <file>", an undo image).
int RunDxfImport(CVzfDoc &doc, const QString &path, const DxfImportSettings &settings);

// File/Import/DXF: the file prompt, the dialog seeded from the document's
// settings, the import and its messages.
void OnFileImportDxf(CVzfDoc &doc, QWidget *mainWindow);
// Binds File/Import/DXF into the program's command table.
void BindImportDxfCommand(DocHost &host);
