/*
 * Runs the two curve fitting dialogs and binds the commands that open them. A command finds the
 * document, asks whether the fit is possible, sets the dialog's public fields and calls exec,
 * which copies them into the widgets; fields set later would not show. accept reads the widgets
 * back and closes the dialog only when the checks pass, and the command then hands the fields to
 * MakeFittedCurve.
 */
#include "dialogs/fitted_curve_dlgs.h"

#include "commands/command_table.h"
#include "document/error_texts.h"
#include "document/fitted_curves.h"
#include "document/vzf_doc.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/object.h>

#include <platform/message_box.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Up to six digits and no sign, so toInt cannot overflow or give a negative number. An empty edit
// is allowed and reads as 0.
QLineEdit *DigitsEdit() {
    auto *e = new QLineEdit;
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), e));
    return e;
}

QDialogButtonBox *OkCancel(QDialog *dlg) {
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

QWidget *WithSpin(QLineEdit *edit, CSpinButtons *&spin) {
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    spin = new CSpinButtons(edit);
    l->addWidget(edit);
    l->addWidget(spin);
    return w;
}

// Selecting the text lets the next key replace the refused value. An accept that leaves with
// return Warn(...) keeps the dialog open, because QDialog::accept is not reached.
void Warn(QWidget *parent, const QString &text, QLineEdit *focus) {
    platform::MessageBox(text, {}, platform::MB_OK | platform::MB_ICONWARNING, parent);
    focus->setFocus();
    focus->selectAll();
}

// The name as typed, trimmed, with blanks made underscores; an empty text
// when the checks refuse it (the reason has been shown).
bool CheckedName(QDialog *dlg, QLineEdit *edit, kx_MODEL model, QString &name) {
    // name refers to the dialog's m_strName and is overwritten even when a check fails, so callers
    // must go by the result.
    name = edit->text().trimmed();
    if (name.isEmpty()) {
        Warn(dlg, QStringLiteral("A name must be entered."), edit);
        return false;
    }
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    // The edit shows the name that is checked and later used: " my curve " becomes "my_curve".
    edit->setText(name);
    if (const int code = kx_ValidObjectName(model, name.toLatin1().constData())) {
        Warn(dlg, GetKernelErrorText(code), edit);
        return false;
    }
    return true;
}

} // namespace

CSpinButtons::CSpinButtons(QLineEdit *buddy, QWidget *parent) : QWidget(parent), m_buddy(buddy) {
    m_up = new QToolButton;
    m_down = new QToolButton;
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    // The arrows are for the mouse: Tab goes from one edit to the next.
    for (QToolButton *b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(m_up);
    l->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

int CSpinButtons::Position() const { return m_buddy->text().toInt(); }

// onStep gets the position before the step and runs before the range test, so a dialog can first
// move the range of its other spin. The edit changes only when the new number is in range: at an
// upper limit of 1000, a step up leaves 1000.
void CSpinButtons::Step(int delta) {
    const int pos = Position();
    if (onStep) onStep(pos, delta);
    const int wanted = pos + delta;
    if (wanted >= m_lo && wanted <= m_hi) m_buddy->setText(QString::number(wanted));
}

// ------------------------------------------------------------ Auto Curve

CAutoCurveDlg::CAutoCurveDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("AutoCurve"));
    m_name = new QLineEdit;
    m_count = DigitsEdit();
    m_type = DigitsEdit();
    m_bcurve = new QRadioButton(QStringLiteral("BCurve"));
    m_ccurve = new QRadioButton(QStringLiteral("CCurve"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name"), m_name);
    form->addRow(QStringLiteral("Control points"), WithSpin(m_count, m_countSpin));
    form->addRow(QStringLiteral("Type"), WithSpin(m_type, m_typeSpin));
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(m_bcurve);
    kinds->addWidget(m_ccurve);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(kinds);
    layout->addWidget(OkCancel(this));
}

int CAutoCurveDlg::exec() {
    // The ranges bind only the arrows; typed numbers are checked in accept.
    m_countSpin->SetRange(2, 1000);
    m_typeSpin->SetRange(1, 100);
    m_name->setText(m_strName);
    m_count->setText(QString::number(m_nCount));
    m_type->setText(QString::number(m_nType));
    m_bcurve->setChecked(m_nKind == 0);
    m_ccurve->setChecked(m_nKind == 1);
    return QDialog::exec();
}

// The fields are written before the checks, so after a refusal they hold the refused values. The
// checks stop at the first failure, in the order name, count, type. A type of 4 is refused for a
// CCurve, which takes 1 to 3, but passes for a BCurve, which needs at least 1.
void CAutoCurveDlg::accept() {
    m_nCount = m_count->text().toInt();
    m_nType = m_type->text().toInt();
    m_nKind = m_bcurve->isChecked() ? 0 : m_ccurve->isChecked() ? 1 : -1;
    if (!CheckedName(this, m_name, m_hModel, m_strName)) return;
    if (m_nCount < 2) return Warn(this, QStringLiteral("Must have at least two control points."), m_count);
    if (m_nKind == 1 && (m_nType < 1 || m_nType > 3))
        return Warn(this, QStringLiteral("Type must be 1, 2 or 3."), m_type);
    if (m_nKind == 0 && m_nType <= 0)
        return Warn(this, QStringLiteral("%1 is invalid type for %2").arg(m_nType).arg(QStringLiteral("BCurve")),
                    m_type);
    QDialog::accept();
}

// ------------------------------------------------------------ BCurve Fit

CBCurveFitDlg::CBCurveFitDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("BCurve Fit"));
    m_name = new QLineEdit;
    m_count = DigitsEdit();
    m_type = DigitsEdit();
    m_nameLabel = new QLabel(QStringLiteral("Name"));
    auto *form = new QFormLayout;
    form->addRow(m_nameLabel, m_name);
    form->addRow(QStringLiteral("Control points"), WithSpin(m_count, m_countSpin));
    form->addRow(QStringLiteral("Type"), WithSpin(m_type, m_typeSpin));
    // Each spin moves the limits of the other, so that stepping with the arrows keeps the type at
    // most the count minus one.
    m_countSpin->onStep = [this](int pos, int delta) { OnCountSpin(pos, delta); };
    m_typeSpin->onStep = [this](int pos, int delta) { OnTypeSpin(pos, delta); };
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

int CBCurveFitDlg::exec() {
    // With 6 control points and type 3, the count arrows go from 4 to 1000 and the type arrows
    // from 2 to 5.
    m_countSpin->SetRange(m_nType + 1, 1000);
    m_typeSpin->SetRange(2, m_nCount - 1);
    m_name->setText(m_strName);
    m_count->setText(QString::number(m_nCount));
    m_type->setText(QString::number(m_nType));
    // A refit takes no name, so the row is greyed and accept skips the name check.
    m_name->setEnabled(m_bRefit == 0);
    m_nameLabel->setEnabled(m_bRefit == 0);
    return QDialog::exec();
}

// Runs before the edit changes, so it works out the new count itself and acts only when Step will
// take it. Going from 6 to 5 points lowers the top type from 5 to 4.
void CBCurveFitDlg::OnCountSpin(int position, int delta) {
    const int wanted = position + delta;
    if (wanted >= m_countSpin->Lower() && wanted <= m_countSpin->Upper()) m_typeSpin->SetRange(2, wanted - 1);
}

void CBCurveFitDlg::OnTypeSpin(int position, int delta) {
    // At type 2 a step down would give 1; taking 3 as the position makes wanted 2, so the lower
    // limit of the count becomes 3. Step itself then leaves the edit at 2.
    if (position + delta < 2) position = 3;
    const int wanted = position + delta;
    if (wanted >= m_typeSpin->Lower() && wanted <= m_typeSpin->Upper()) m_countSpin->SetRange(wanted + 1, 1000);
}

void CBCurveFitDlg::accept() {
    m_nCount = m_count->text().toInt();
    m_nType = m_type->text().toInt();
    if (!m_bRefit && !CheckedName(this, m_name, m_hModel, m_strName)) return;
    if (m_nCount < 2) return Warn(this, QStringLiteral("Must have at least two control points."), m_count);
    // Typed numbers do not pass through onStep, so the rule is checked again here: 4 control
    // points allow type 3 but not 4.
    if (m_nType > m_nCount - 1)
        return Warn(this, QStringLiteral("Type cannot be greater than the number of control points minus one."),
                    m_type);
    QDialog::accept();
}

// -------------------------------------------------------------- commands

void BindFittedCurveCommands(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent) {
    // A document given with the call comes before the active one. Both commands copy this lambda,
    // and activeDocument with it, as they run after this function has returned; parent is kept as
    // a bare pointer and must still exist then.
    auto docOf = [activeDocument](CommandCall &call) { return call.doc ? call.doc : activeDocument(); };
    table.Bind(QStringLiteral("Tools/Special/Auto Curve"), [docOf, parent](CommandCall &call) {
        CVzfDoc *doc = docOf(call);
        if (!doc) return call.Fail(kCommandNeedsModel);
        if (!CanAutoCurve(*doc)) return;
        CAutoCurveDlg dlg(parent);
        dlg.m_hModel = doc->Model();
        dlg.m_strName = ProposedCurveName(*doc);
        dlg.m_nCount = 4;
        dlg.m_nType = 3;
        dlg.m_nKind = 0;
        if (dlg.exec() != QDialog::Accepted) return;
        MakeFittedCurve(*doc, dlg.m_nKind == 1 ? kFitCCurveBetweenPoints : kFitBCurveBetweenPoints, dlg.m_strName,
                        dlg.m_nCount, dlg.m_nType);
    });
    table.Bind(QStringLiteral("Tools/Special/BCurve Fit"), [docOf, parent](CommandCall &call) {
        CVzfDoc *doc = docOf(call);
        if (!doc) return call.Fail(kCommandNeedsModel);
        if (!CanBCurveFit(*doc)) return;
        CBCurveFitDlg dlg(parent);
        dlg.m_hModel = doc->Model();
        dlg.m_nCount = 6;
        dlg.m_nType = 3;
        // The wires of a WireFrame are fitted without a name of the user's.
        dlg.m_bRefit = kx_GetObjectType(doc->GetSelectedObject(0)) == KX_TYPE_WIREFRAME ? 1 : 0;
        if (!dlg.m_bRefit) dlg.m_strName = ProposedCurveName(*doc);
        if (dlg.exec() != QDialog::Accepted) return;
        MakeFittedCurve(*doc, kFitToSelection, dlg.m_strName, dlg.m_nCount, dlg.m_nType);
    });
}
