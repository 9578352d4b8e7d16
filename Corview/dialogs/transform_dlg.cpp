/*
 * Builds and runs the modal dialogs for scaling, shifting and rotating, then hands their values to
 * the document's transform functions. The base dialog owns the objects choice and the binders that
 * link widgets to fields; each derived constructor adds its float edits. A command handler creates
 * a dialog, sets any axis text, and goes through RunDialog, which fills the selection fields
 * before exec() copies all fields to the widgets. OK copies them back, and only an accepted dialog
 * leads to a transform.
 */
#include "dialogs/transform_dlg.h"

#include "commands/command_table.h"
#include "document/transform_commands.h"
#include "document/vzf_doc.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cfloat>

CXformDlgBase::CXformDlgBase(const QString &title, const QString &group, QWidget *parent) : QDialog(parent) {
    setWindowTitle(title);
    auto *box = new QGroupBox(group);
    auto *boxLayout = new QVBoxLayout(box);
    m_entire = new QRadioButton(QStringLiteral("Entire Model"));
    m_selection = new QRadioButton(QStringLiteral("Selection Set only"));
    boxLayout->addWidget(m_entire);
    boxLayout->addWidget(m_selection);
    m_form = new QFormLayout;
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The OK button leads to the class's own accept(), so the entries are read and checked before
    // the dialog can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &CXformDlgBase::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(m_form);
    layout->addWidget(buttons);
    // The position in the list is the value stored: m_entire gives 0 and m_selection gives 1.
    m_binders.Choice({m_entire, m_selection}, m_nObjects);
}

// Runs in the derived constructors, but the field's value reaches the edit only when exec() calls
// ToWidgets, so callers may still change fields after construction. m_edits has room for three
// edits, which limits a dialog to three calls.
void CXformDlgBase::AddFloat(const QString &label, float &field) {
    auto *edit = new QLineEdit;
    // The row is added first: the form already belongs to the dialog's layout, so the edit becomes
    // a child of the dialog, and setTabOrder needs both widgets in the same window.
    m_form->addRow(label, edit);
    // Tab runs through the objects choice, then the values in their order,
    // and only then reaches OK and Cancel.
    QWidget::setTabOrder(m_nEdits > 0 ? static_cast<QWidget *>(m_edits[size_t(m_nEdits - 1)]) : m_selection, edit);
    m_edits[size_t(m_nEdits++)] = edit;
    // Single-precision fields: a number beyond the float range is no number.
    m_binders.Float(edit, field, -FLT_MAX, FLT_MAX, QStringLiteral("Please enter a number."));
}

// Called from exec() rather than from the constructor, because the caller sets the fields in
// between and because derived classes override it.
void CXformDlgBase::OnInitDialog() {
    m_binders.ToWidgets();
    // Selection Set only is offered only when something is selected.
    m_selection->setEnabled(m_nSelSetSize > 0);
}

int CXformDlgBase::exec() {
    OnInitDialog();
    return QDialog::exec();
}

// When FromWidgets returns false the dialog stays open and the user can correct the entry.
void CXformDlgBase::accept() {
    if (m_binders.FromWidgets(this)) QDialog::accept();
}

CXformScaleDlg::CXformScaleDlg(QWidget *parent)
    : CXformDlgBase(QStringLiteral("Edit/ Transform/ Scale"), QStringLiteral("Objects to scale"), parent) {
    AddFloat(QStringLiteral("Scale factor for X"), m_fScaleX);
    AddFloat(QStringLiteral("Scale factor for Y"), m_fScaleY);
    AddFloat(QStringLiteral("Scale factor for Z"), m_fScaleZ);
}

CXformShiftDlg::CXformShiftDlg(QWidget *parent)
    : CXformDlgBase(QStringLiteral("Edit/ Transform/ Shift"), QStringLiteral("Objects to shift"), parent) {
    AddFloat(QStringLiteral("X shift"), m_fShiftX);
    AddFloat(QStringLiteral("Y shift"), m_fShiftY);
    AddFloat(QStringLiteral("Z shift"), m_fShiftZ);
}

// Replaces the base version without calling it, so m_nSelSetSize has no effect on the radio
// buttons here.
void CXformShiftDlg::OnInitDialog() {
    // The shift dialog leaves both choices open.
    m_binders.ToWidgets();
}

CRotnAngleDlg::CRotnAngleDlg(QWidget *parent)
    : CXformDlgBase(QStringLiteral("Edit/ Transform/ Rotate"), QStringLiteral("Objects to rotate"), parent) {
    m_axis = new QLabel;
    // The base layout holds the group box at 0, the form at 1 and the buttons at 2; inserting at 1
    // puts the axis text between the box and the form. The cast relies on the base constructor
    // having made a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_axis);
    AddFloat(QStringLiteral("Rotation angle (deg.)"), m_fAngle);
}

void CRotnAngleDlg::OnInitDialog() {
    CXformDlgBase::OnInitDialog();
    m_axis->setText(m_strAxis);
}

namespace {

// Runs a transform dialog with the selection size and the objects choice
// set; false on Cancel.
bool RunDialog(CXformDlgBase &dlg, CVzfDoc &doc) {
    dlg.m_nSelSetSize = doc.GetCurrentSelectionSetSize();
    // With three objects selected the dialog opens on 1, the selection set; with none it opens on
    // 0, the entire model.
    dlg.m_nObjects = dlg.m_nSelSetSize > 0 ? 1 : 0;
    return dlg.exec() == QDialog::Accepted;
}

} // namespace

void BindTransformCommands(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent) {
    // The handler stored in the table copies activeDocument and run, since it is called after this
    // function has returned. A document given in the call takes precedence over the active one.
    auto bind = [&](const char *name, std::function<void(CVzfDoc &)> run) {
        table.Bind(QLatin1String(name), [activeDocument, run](CommandCall &call) {
            CVzfDoc *doc = call.doc ? call.doc : activeDocument();
            if (!doc) return call.Fail(kCommandNeedsModel);
            run(*doc);
        });
    };
    bind("Edit/Transform/Scale", [parent](CVzfDoc &doc) {
        CXformScaleDlg dlg(parent);
        if (!RunDialog(dlg, doc)) return;
        const double f[3] = {dlg.m_fScaleX, dlg.m_fScaleY, dlg.m_fScaleZ};
        TransformScale(doc, f, TransformWholeModel(doc, dlg.m_nObjects));
    });
    bind("Edit/Transform/Shift", [parent](CVzfDoc &doc) {
        CXformShiftDlg dlg(parent);
        if (!RunDialog(dlg, doc)) return;
        const double d[3] = {dlg.m_fShiftX, dlg.m_fShiftY, dlg.m_fShiftZ};
        TransformShift(doc, d, TransformWholeModel(doc, dlg.m_nObjects));
    });
    const char *axes[3] = {"Edit/Transform/Rotate/X Axis", "Edit/Transform/Rotate/Y Axis",
                           "Edit/Transform/Rotate/Z Axis"};
    // The axis is captured by value because each handler runs long after the loop variable is
    // gone.
    for (int axis = 0; axis < 3; ++axis)
        bind(axes[axis], [parent, axis](CVzfDoc &doc) {
            CRotnAngleDlg dlg(parent);
            dlg.m_strAxis = RotateAxisText(axis);
            if (!RunDialog(dlg, doc)) return;
            TransformRotateAxis(doc, axis, dlg.m_fAngle, TransformWholeModel(doc, dlg.m_nObjects));
        });
    bind("Edit/Transform/Rotate/Line", [parent](CVzfDoc &doc) {
        // The line is looked up before the dialog is built: without one the command ends silently,
        // and its text is needed for the axis label.
        kx_OBJ line = RotationLine(doc);
        if (!line) return;
        CRotnAngleDlg dlg(parent);
        dlg.m_strAxis = RotateLineText(line);
        if (!RunDialog(dlg, doc)) return;
        TransformRotateLine(doc, dlg.m_fAngle, TransformWholeModel(doc, dlg.m_nObjects));
    });
}
