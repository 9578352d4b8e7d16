/*
 * Builds the export option dialogs by hand in Qt and keeps their widgets in step with plain member
 * fields through the FieldBinders object. A constructor creates the widgets and registers field
 * and widget pairs; exec() then calls OnInitDialog to fill the widgets, so fields assigned between
 * construction and exec() are the ones shown. OK ends in OnOK, which reads the widgets back and
 * closes the dialog if that succeeds. The NBS, 3-D DXF and STL dialogs extend one base dialog by
 * inserting rows above its buttons, while the 2-D dialog stands apart with the same scheme. Two
 * further dialogs show results: a report file, and the surfaces that missed a NURBS tolerance.
 */
#include "dialogs/export_options_dlg.h"
#include "document/regular_file.h"

#include <platform/message_box.h>

#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/nurbs.h>
#include <kxkernel/object.h>
#include <kxkernel/surfaces.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>

namespace {

// Adding the widgets to the box's layout makes them children of the box. Qt keeps radio buttons
// exclusive among siblings, so putting each choice in its own box is what lets Fast/Accurate and
// the objects choice be set independently.
QGroupBox *Group(const QString &title, std::initializer_list<QWidget *> widgets) {
    auto *box = new QGroupBox(title);
    auto *l = new QVBoxLayout(box);
    for (QWidget *w : widgets)
        l->addWidget(w);
    return box;
}

} // namespace

// dialogId affects only wording: 217 gives the STL title and speaks of surfaces, any other value
// gives the general texts. Derived classes pass their own id, then append their widgets and
// binders after this constructor has run.
CExportOptionsDlg::CExportOptionsDlg(QWidget *parent, int dialogId) : QDialog(parent) {
    setWindowTitle(dialogId == 217 ? QStringLiteral("STL Export Options")
                                   : QStringLiteral("3D Export Options"));
    m_fast = new QRadioButton(QStringLiteral("Fast"));
    m_accurate = new QRadioButton(QStringLiteral("Accurate"));
    m_stayBox = new QCheckBox(QStringLiteral("Stay in mode after exit"));
    m_allVisible = new QRadioButton(dialogId == 217 ? QStringLiteral("All Visible Surfaces")
                                                    : QStringLiteral("All Visible Objects"));
    m_selectionOnly = new QRadioButton(QStringLiteral("Selection Set Only"));
    m_symmetryBox = new QCheckBox(QStringLiteral("Include symmetry images"));
    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(Group(QStringLiteral("Save Mode"), {m_fast, m_accurate, m_stayBox}));
    m_layout->addWidget(Group(QStringLiteral("Objects to Export"), {m_allVisible, m_selectionOnly}));
    m_layout->addWidget(m_symmetryBox);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The lambda calls the virtual OnOK, so a derived check such as the one in CExportNBSDlg runs
    // before the dialog can close.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_layout->addWidget(buttons);
    // The position in the list is the value of the field, so the order must match the codes in the
    // header: m_fast first makes Fast 0 and Accurate 1.
    m_binders.Choice({m_fast, m_accurate}, m_saveMode);
    m_binders.Choice({m_allVisible, m_selectionOnly}, m_objectsToExport);
    m_binders.Check(m_stayBox, m_stayInMode);
    m_binders.Check(m_symmetryBox, m_symmetryImages);
}

int CExportOptionsDlg::exec() {
    // Called here and not in the constructor, because there the virtual call would not reach a
    // derived class and the caller's field values would not be set yet.
    OnInitDialog();
    return QDialog::exec();
}

void CExportOptionsDlg::OnInitDialog() {
    DoDataExchange(false);
    // This governs only whether the user can change the box; its check mark still comes from
    // m_symmetryImages.
    m_symmetryBox->setEnabled(m_symmetryAllowed);
}

// With save false the fields go to the widgets; with save true the widgets are read back, and a
// false result tells OnOK to leave the dialog open.
bool CExportOptionsDlg::DoDataExchange(bool save) {
    if (!save) {
        m_binders.ToWidgets();
        return true;
    }
    return m_binders.FromWidgets(this);
}

void CExportOptionsDlg::OnOK() {
    // The base accept must be named explicitly: accept() is overridden to call OnOK, so an
    // unqualified call would recurse without end.
    if (DoDataExchange(true)) QDialog::accept();
}

CExportNBSDlg::CExportNBSDlg(QWidget *parent) : CExportOptionsDlg(parent, 1063) {
    m_allTrianglesBox = new QCheckBox(QStringLiteral("All triangles"));
    m_toleranceEdit = new QLineEdit;
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Tolerance"), m_toleranceEdit);
    // The button box is the last item of the base layout, so count() - 1 inserts just above it.
    // The base leaves four items with the buttons at index 3; the check box takes 3 and pushes
    // them to 4, then the form takes 4 and they end at 5.
    m_layout->insertWidget(m_layout->count() - 1, m_allTrianglesBox);
    m_layout->insertLayout(m_layout->count() - 1, form);
    m_binders.Check(m_allTrianglesBox, m_allTriangles);
    // The strict real check of the whole text.
    m_binders.RealText(m_toleranceEdit, m_tolerance, m_toleranceValue);
}

void CExportNBSDlg::OnInitDialog() {
    CExportOptionsDlg::OnInitDialog();
    // m_caption replaces the title given by the base constructor, which lets one dialog serve
    // under different captions.
    setWindowTitle(m_caption);
    m_allTrianglesBox->setEnabled(m_allTrianglesAllowed);
    m_allTrianglesBox->setVisible(m_allTrianglesAllowed);
}

// Tests the tolerance twice, before and after the exchange. atof gives 0 for text without a
// leading number, so "abc" passes the first test and is left to the binder, while "-0.5" is
// refused at once.
void CExportNBSDlg::OnOK() {
    const auto refuse = [this] {
        platform::MessageBox(QStringLiteral("Tolerance must be greater than or equal to zero."), {},
                             platform::MB_ICONWARNING, this);
    };
    // The quick check sees the first 7 characters, as typed.
    if (std::atof(m_toleranceEdit->text().left(7).toLatin1().constData()) < 0) {
        refuse();
        return;
    }
    if (!DoDataExchange(true)) return;
    // The value read from the whole text is held to the same rule: a sign
    // past the seventh character (after blanks, say) reaches no writer.
    if (m_toleranceValue < 0) {
        // The exchange has already written the fields by now, so their values count only if the
        // dialog ends accepted. Focus and selection let the user retype the number directly.
        refuse();
        m_toleranceEdit->setFocus();
        m_toleranceEdit->selectAll();
        return;
    }
    QDialog::accept();
}

CExport3dDXFDlg::CExport3dDXFDlg(kx_MODEL model, QWidget *parent)
    : CExportOptionsDlg(parent, 233), m_model(model) {
    setWindowTitle(QStringLiteral("Export 3D DXF"));
    m_pointsBox = new QCheckBox(QStringLiteral("Points"));
    m_curvesBox = new QCheckBox(QStringLiteral("Curves"));
    m_surfacesBox = new QCheckBox(QStringLiteral("Surfaces"));
    m_solidsBox = new QCheckBox(QStringLiteral("Solids"));
    m_contoursBox = new QCheckBox(QStringLiteral("Contours"));
    const char *layers[4] = {"Export all objects to single layer", "Use model layers",
                             "Objects on individual layers",
                             "Objects and each contour cut on individual layers"};
    // The index i is also the value of m_layerMode, so the order of the texts above must follow
    // the codes in the header.
    for (int i = 0; i < 4; ++i)
        m_layerButtons[i] = new QRadioButton(QString::fromLatin1(layers[i]));
    m_polylines = new QRadioButton(QStringLiteral("Export as polylines"));
    m_meshes = new QRadioButton(QStringLiteral("Export as polygon meshes"));
    m_layout->insertWidget(m_layout->count() - 1,
                           Group(QStringLiteral("Objects"),
                                 {m_pointsBox, m_curvesBox, m_surfacesBox, m_solidsBox, m_contoursBox}));
    m_layout->insertWidget(m_layout->count() - 1,
                           Group(QStringLiteral("Layers"), {m_layerButtons[0], m_layerButtons[1],
                                                            m_layerButtons[2], m_layerButtons[3]}));
    m_layout->insertWidget(m_layout->count() - 1, Group(QStringLiteral("Surfaces"), {m_polylines, m_meshes}));
    m_binders.Check(m_contoursBox, m_contours);
    m_binders.Check(m_curvesBox, m_curves);
    m_binders.Check(m_pointsBox, m_points);
    m_binders.Choice({m_layerButtons[0], m_layerButtons[1], m_layerButtons[2], m_layerButtons[3]},
                     m_layerMode);
    m_binders.Check(m_solidsBox, m_solids);
    m_binders.Choice({m_polylines, m_meshes}, m_surfaceFormat);
    m_binders.Check(m_surfacesBox, m_surfaces);
    // clicked is emitted for user action and not for setChecked, so filling the widgets from the
    // fields does not run these handlers.
    connect(m_contoursBox, &QCheckBox::clicked, this, [this] { OnContours(); });
    connect(m_surfacesBox, &QCheckBox::clicked, this, [this] { OnSurfaces(); });
}

// Sets the kinds from the content of the model, so values the caller gave to the kind flags,
// m_layerMode and m_surfaceFormat are replaced on each run.
void CExport3dDXFDlg::OnInitDialog() {
    CExportOptionsDlg::OnInitDialog();
    // Ticks and enables a box when the model holds at least one object of class cls; otherwise, or
    // with a null model, the box is cleared and disabled. The result also steers the controls that
    // depend on that kind.
    auto kind = [&](QCheckBox *box, bool &field, int cls) {
        const bool any = m_model && kx_NObjectsOfClass(m_model, cls, 0) > 0;
        field = any;
        box->setEnabled(any);
        return any;
    };
    kind(m_pointsBox, m_points, 1);
    kind(m_curvesBox, m_curves, 2);
    const bool surfaces = kind(m_surfacesBox, m_surfaces, 3);
    m_polylines->setEnabled(surfaces);
    m_meshes->setEnabled(surfaces);
    m_surfaceFormat = surfaces ? 0 : -1;
    kind(m_solidsBox, m_solids, 7);
    const bool contours = kind(m_contoursBox, m_contours, 4);
    m_layerButtons[3]->setEnabled(contours);
    m_layerMode = 1;
    // A second transfer is needed because the base call above filled the widgets before the fields
    // were worked out here.
    m_binders.ToWidgets();
}

// Keeps the per-contour layer choice available only while contours are to be exported, and updates
// the field at once without waiting for OK.
void CExport3dDXFDlg::OnContours() {
    m_contours = m_contoursBox->isChecked();
    m_layerButtons[3]->setEnabled(m_contours);
}

void CExport3dDXFDlg::OnSurfaces() {
    m_surfaces = m_surfacesBox->isChecked();
    m_polylines->setEnabled(m_surfaces);
    m_meshes->setEnabled(m_surfaces);
}

// Each kind adds its own power of two, so the sum can be taken apart again: points, surfaces and
// solids give 1 + 4 + 64 = 69. It reads the fields and not the boxes, so call it after an accepted
// exchange.
int CExport3dDXFDlg::Kinds() const {
    return (m_points ? 1 : 0) + (m_curves ? 2 : 0) + (m_surfaces ? 4 : 0) + (m_contours ? 8 : 0) +
           (m_solids ? 64 : 0);
}

// The id 217 selects the STL wording in the base class; the file type group goes between the
// symmetry box and the buttons.
CSTLOptionsDlg::CSTLOptionsDlg(QWidget *parent) : CExportOptionsDlg(parent, 217) {
    m_ascii = new QRadioButton(QStringLiteral("ASCII"));
    m_binary = new QRadioButton(QStringLiteral("Binary"));
    m_layout->insertWidget(m_layout->count() - 1, Group(QStringLiteral("File Type"), {m_ascii, m_binary}));
    m_binders.Choice({m_ascii, m_binary}, m_fileType);
}

CSTLReportDlg::CSTLReportDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("STL Export Summary"));
    m_text = new QPlainTextEdit;
    m_text->setReadOnly(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *l = new QVBoxLayout(this);
    l->addWidget(m_text);
    l->addWidget(buttons);
}

// The report is loaded at this point, so m_reportFile must be set and the file written before the
// call.
int CSTLReportDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CSTLReportDlg::OnInitDialog() {
    // At most 1 << 20 = 1048576 bytes are read, so a longer report is shown cut off at that size.
    QFile f(m_reportFile);
    // A report that cannot be read shows as an empty summary.
    m_text->setPlainText(OpenRegularRead(f) ? QString::fromLocal8Bit(f.read(1 << 20)) : QString());
}

C2DDOptionsDlg::C2DDOptionsDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("2D Export Options"));
    auto *fast = new QRadioButton(QStringLiteral("Fast"));
    auto *accurate = new QRadioButton(QStringLiteral("Accurate"));
    auto *stay = new QCheckBox(QStringLiteral("Stay in mode after exit"));
    auto *all = new QRadioButton(QStringLiteral("All Visible Objects"));
    auto *selection = new QRadioButton(QStringLiteral("Selection Set Only"));
    m_pointSizeEdit = new QLineEdit;
    m_toleranceEdit = new QLineEdit;
    m_messageEdit = new QLineEdit;
    // The same limit of 45 is given to the binder of m_message below; change both together.
    m_messageEdit->setMaxLength(45);
    m_pointSizeLabel = new QLabel(QStringLiteral("Point size"));
    m_toleranceLabel = new QLabel(QStringLiteral("Tolerance"));
    auto *form = new QFormLayout;
    form->addRow(m_pointSizeLabel, m_pointSizeEdit);
    form->addRow(m_toleranceLabel, m_toleranceEdit);
    form->addRow(QStringLiteral("Identifying Message"), m_messageEdit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Group(QStringLiteral("Save Mode"), {fast, accurate, stay}));
    layout->addWidget(Group(QStringLiteral("Objects to Export"), {all, selection}));
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The buttons without a member are reached later through the binders alone, which is why local
    // pointers are enough.
    m_binders.Choice({fast, accurate}, m_saveMode);
    m_binders.Check(stay, m_stayInMode);
    m_binders.Choice({all, selection}, m_objectsToExport);
    m_binders.Float(m_pointSizeEdit, m_pointSize);
    m_binders.Real(m_toleranceEdit, m_tolerance);
    m_binders.Name(m_messageEdit, m_message, 45);
}

int C2DDOptionsDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void C2DDOptionsDlg::OnInitDialog() {
    m_binders.ToWidgets();
    // The tolerance takes the place of the point size in tolerance mode.
    m_pointSizeLabel->setVisible(!m_toleranceMode);
    // Label and edit are switched together so no orphan label remains. Both numbers stay
    // registered with the binders whichever of them is visible.
    m_pointSizeEdit->setVisible(!m_toleranceMode);
    m_toleranceLabel->setVisible(m_toleranceMode);
    m_toleranceEdit->setVisible(m_toleranceMode);
}

void C2DDOptionsDlg::OnOK() {
    if (m_binders.FromWidgets(this)) QDialog::accept();
}

CIGESExportError::CIGESExportError(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("IGES Export Warning"));
    // The text doubles as a printf format: OnInitDialog puts m_tolerance in place of %g. Keep
    // exactly one conversion for a double and no other percent sign when changing the wording.
    m_label = new QLabel(
        QStringLiteral("The following surfaces have failed the input tolerance %g.  You should check "
                       "the surface appearance in the progam that will use this IGES file."));
    m_label->setWordWrap(true);
    m_list = new QListWidget;
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *l = new QVBoxLayout(this);
    l->addWidget(m_label);
    l->addWidget(m_list);
    l->addWidget(buttons);
}

// Passes over objects that are not surfaces (class 3), surfaces reported exact within the
// tolerance, and those without a valid NURBS representation. The rest are listed if their achieved
// error exceeds the tolerance.
QStringList CIGESExportError::ToleranceLines(const std::vector<kx_OBJ> &objects, double tolerance) {
    QStringList lines;
    for (kx_OBJ o : objects) {
        if (kx_GetObjectClass(o) != 3) continue;
        NURBSurface form;
        kx_InitializeNURBSurface(&form);
        const bool exact = kx_IsSurfNURBExact(o, tolerance, &form) != 0;
        // Only the yes or no answer is needed, so the form is released before the loop can
        // continue on any path.
        kx_DeallocateNURBSurface(&form);
        if (exact) continue;
        const NURBSRepSurface *rep = kx_GetSurfNURBSRep(o);
        if (!rep || !rep->valid) continue;
        // Combines the normal and tangential RMS errors as the sides of a right angle: 0.003 and
        // 0.004 give 0.005, which is listed for a tolerance of 0.004 but not for 0.01.
        const double achieved =
            std::sqrt(rep->rmsNormal * rep->rmsNormal + rep->rmsTangential * rep->rmsTangential);
        if (achieved > tolerance) {
            const char *type = kx_GetTypeName(kx_GetObjectType(o));
            const char *name = kx_GetObjectName(o);
            // Null type or name pointers are replaced by empty text, since passing null to %s is
            // undefined.
            lines << QString::asprintf("%s %s achieved tolerance of %g", type ? type : "", name ? name : "",
                                       achieved);
        }
    }
    return lines;
}

// The fields must be set before OnInitDialog, which reads them. It is called explicitly because
// this class does not override exec(). The result says that the warning was shown, not how it was
// closed.
bool CIGESExportError::ReportTolerances(const std::vector<kx_OBJ> &objects, double tolerance) {
    m_tolerance = tolerance;
    m_lines = ToleranceLines(objects, tolerance);
    if (m_lines.isEmpty()) return false;
    OnInitDialog();
    exec();
    return true;
}

void CIGESExportError::OnInitDialog() {
    m_label->setText(QString::asprintf(m_label->text().toLatin1().constData(), m_tolerance));
    m_list->clear();
    m_list->addItems(m_lines);
}
