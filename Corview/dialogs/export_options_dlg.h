// The export option dialogs: how to evaluate (fast or accurate, staying in
// the mode afterwards), what to export (all visible objects or the
// selection), symmetry images, and per format a tolerance, the kinds of
// object and the layer use of 3-D DXF, ASCII or binary STL; and the STL
// summary. The caller sets the fields, runs exec() and reads them after OK.
#pragma once

#include "dialogs/field_binders.h"

#include <kxkernel/kxbase.h>

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class CExportOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExportOptionsDlg(QWidget *parent = nullptr, int dialogId = 1039);
    int m_saveMode = -1;        // 0 Fast, 1 Accurate
    int m_objectsToExport = -1; // 0 all visible objects, 1 selection set only
    bool m_stayInMode = false;
    bool m_symmetryImages = false;
    bool m_symmetryAllowed = false;

    int exec() override;
    virtual void OnInitDialog();
    virtual bool DoDataExchange(bool save);
    virtual void OnOK();

    QRadioButton *m_fast = nullptr, *m_accurate = nullptr;
    QRadioButton *m_allVisible = nullptr, *m_selectionOnly = nullptr;
    QCheckBox *m_stayBox = nullptr, *m_symmetryBox = nullptr;

protected:
    void accept() override { OnOK(); }
    class QVBoxLayout *m_layout = nullptr;
    FieldBinders m_binders;
};

class CExportNBSDlg : public CExportOptionsDlg {
    Q_OBJECT
public:
    explicit CExportNBSDlg(QWidget *parent = nullptr);
    QString m_caption = QStringLiteral("NBS Export Options");
    QString m_tolerance;
    double m_toleranceValue = 0;
    bool m_allTrianglesAllowed = false;
    bool m_allTriangles = false;

    void OnInitDialog() override;
    void OnOK() override;
    QLineEdit *m_toleranceEdit = nullptr;
    QCheckBox *m_allTrianglesBox = nullptr;
};

class CExport3dDXFDlg : public CExportOptionsDlg {
    Q_OBJECT
public:
    explicit CExport3dDXFDlg(kx_MODEL model, QWidget *parent = nullptr);
    bool m_contours = true, m_curves = true, m_points = true;
    int m_layerMode = 1; // 0 single layer, 1 model layers, 2 per object, 3 per object and contour cut
    bool m_solids = true;
    int m_surfaceFormat = 0; // 0 polylines, 1 polygon meshes, -1 none
    bool m_surfaces = true;
    kx_MODEL m_model = nullptr;

    void OnInitDialog() override;
    void OnContours();
    void OnSurfaces();
    // The kinds word for the DXF writer: points 1, curves 2, surfaces 4,
    // contours 8, solids 64.
    int Kinds() const;

    QCheckBox *m_pointsBox = nullptr, *m_curvesBox = nullptr, *m_surfacesBox = nullptr,
              *m_solidsBox = nullptr, *m_contoursBox = nullptr;
    QRadioButton *m_layerButtons[4] = {};
    QRadioButton *m_polylines = nullptr, *m_meshes = nullptr;
};

class CSTLOptionsDlg : public CExportOptionsDlg {
    Q_OBJECT
public:
    explicit CSTLOptionsDlg(QWidget *parent = nullptr);
    int m_fileType = -1; // 0 ASCII, 1 binary
    QRadioButton *m_ascii = nullptr, *m_binary = nullptr;
};

class CSTLReportDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSTLReportDlg(QWidget *parent = nullptr);
    QString m_reportFile;
    int exec() override;
    void OnInitDialog();
    QPlainTextEdit *m_text = nullptr;
};

// 2D Export Options: the save mode, the objects to export, the point size
// (or, in tolerance mode, the tolerance) and an identifying message.
class C2DDOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit C2DDOptionsDlg(QWidget *parent = nullptr);
    int m_saveMode = -1;
    bool m_stayInMode = false;
    int m_objectsToExport = -1;
    float m_pointSize = 1.0f;
    double m_tolerance = 0;
    QString m_message; // at most 45 characters
    bool m_toleranceMode = false;

    int exec() override;
    void OnInitDialog();
    void OnOK();

    QLineEdit *m_pointSizeEdit = nullptr, *m_toleranceEdit = nullptr, *m_messageEdit = nullptr;
    QLabel *m_pointSizeLabel = nullptr, *m_toleranceLabel = nullptr;

protected:
    void accept() override { OnOK(); }
    FieldBinders m_binders;
};

// IGES Export Warning: the surfaces whose NURBS approximation missed the
// tolerance.
class CIGESExportError : public QDialog {
    Q_OBJECT
public:
    explicit CIGESExportError(QWidget *parent = nullptr);
    double m_tolerance = 0;
    QStringList m_lines;
    // Lists the surfaces of the list whose achieved tolerance is greater than
    // tolerance and shows the dialog; false (no dialog) when there are none.
    bool ReportTolerances(const std::vector<kx_OBJ> &objects, double tolerance);
    // The lines alone, without the dialog.
    static QStringList ToleranceLines(const std::vector<kx_OBJ> &objects, double tolerance);
    void OnInitDialog();
    class QListWidget *m_list = nullptr;
    QLabel *m_label = nullptr;
};
