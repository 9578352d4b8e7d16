/*
 * Asks for the options of a freeze of a curve or a surface and hands them back to the document
 * through the FreezeFitUi interface. For each request a dialog is made, its public members are set
 * from the fields, exec moves them into the controls and accept moves them back. The members must
 * therefore be set before exec and read after it. The fields are written only when the dialog was
 * accepted, so Cancel leaves them as they were.
 */
#include "dialogs/freeze_dlg.h"

#include "document/freeze_fit.h"
#include "document/vzf_doc.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/nurbs.h>
#include <kxkernel/object.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A null object gives an empty name, which leaves the title as "Freeze " alone.
QString FullName(kx_OBJ o) {
    char buf[80] = {0};
    if (o) kx_GetObjectFullName(o, buf);
    return QString::fromLatin1(buf);
}

// Hands the two buttons back through the references. They share the box as parent, which makes
// them exclude each other without touching the other radio buttons of the dialog.
QGroupBox *IndexBase(QRadioButton *&zero, QRadioButton *&one) {
    auto *box = new QGroupBox(QStringLiteral("Index base"));
    auto *l = new QHBoxLayout(box);
    zero = new QRadioButton(QStringLiteral("0"));
    one = new QRadioButton(QStringLiteral("1"));
    l->addWidget(zero);
    l->addWidget(one);
    return box;
}

// The slots are named on QDialog but are virtual, so OK runs the accept of the dialog passed in,
// which reads the controls back.
QDialogButtonBox *OkCancel(QDialog *dlg) {
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}

} // namespace

CFreezeCurveDlg::CFreezeCurveDlg(QWidget *parent) : QDialog(parent) {
    m_explanation = new QLabel;
    m_name = new QLineEdit;
    m_use = new QCheckBox;
    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("Name")));
    name->addWidget(m_name);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_explanation);
    layout->addWidget(IndexBase(m_base0, m_base1));
    layout->addLayout(name);
    layout->addWidget(m_use);
    layout->addWidget(OkCancel(this));
}

// The controls are filled here and not in the constructor, because the caller sets the members in
// between.
int CFreezeCurveDlg::exec() {
    setWindowTitle(QStringLiteral("Freeze ") + FullName(m_hCurve));
    // Subclass 'n' is built on magnets, so the box offers those for reuse; any other curve, or
    // none, offers points.
    const bool snake = m_hCurve && kx_GetObjectSubClass(m_hCurve) == 'n';
    m_use->setText(QStringLiteral("Use existing ") + QLatin1String(snake ? "magnets" : "points"));
    (m_nIndexBase ? m_base1 : m_base0)->setChecked(true);
    m_name->setText(m_strRootName);
    m_use->setChecked(m_bUseExisting != 0);
    m_explanation->setText(m_strExplanation);
    return QDialog::exec();
}

void CFreezeCurveDlg::accept() {
    m_nIndexBase = m_base1->isChecked() ? 1 : 0;
    m_strRootName = m_name->text();
    m_bUseExisting = m_use->isChecked() ? 1 : 0;
    QDialog::accept();
}

CFreezeSurfDlg::CFreezeSurfDlg(QWidget *parent) : QDialog(parent) {
    m_explanation = new QLabel;
    m_name = new QLineEdit;
    m_use = new QCheckBox(QStringLiteral("Use existing points"));
    auto *result = new QGroupBox(QStringLiteral("Result"));
    auto *rl = new QVBoxLayout(result);
    const char *texts[3] = {"NURBSurf, based on AbsPoints", "BLoftSurf, MC's in u-direction",
                            "BLoftSurf, MC's in v-direction"};
    auto *group = new QButtonGroup(this);
    // The index of a button is the value of m_nResult that it stands for.
    for (int i = 0; i < 3; ++i) {
        m_result[i] = new QRadioButton(QLatin1String(texts[i]));
        group->addButton(m_result[i], i);
        rl->addWidget(m_result[i]);
    }
    auto *name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("Name")));
    name->addWidget(m_name);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_explanation);
    layout->addWidget(IndexBase(m_base0, m_base1));
    layout->addLayout(name);
    layout->addWidget(m_use);
    layout->addWidget(result);
    layout->addWidget(OkCancel(this));
}

int CFreezeSurfDlg::exec() {
    setWindowTitle(QStringLiteral("Freeze ") + FullName(m_hSurface));
    // A result in master curves needs uniform knots across them.
    const NURBSRepSurface *rep = m_hSurface ? kx_GetSurfNURBSRep(m_hSurface) : nullptr;
    // The directions cross over: master curves along v (result 2) are lofted across u and need
    // uniform u knots, and those along u (result 1) need uniform v knots. Without a NURBS form
    // both tests are false and only result 0 stays enabled.
    const bool uUniform = rep && kx_AreKnotsUniform(rep->nurb.uOrder, rep->nurb.nvu, 1, 1e-6, &rep->nurb.uKnots);
    const bool vUniform = rep && kx_AreKnotsUniform(rep->nurb.vOrder, rep->nurb.nvv, 1, 1e-6, &rep->nurb.vKnots);
    m_result[2]->setEnabled(uUniform);
    m_result[1]->setEnabled(vUniform);
    if (m_hSurface && kx_GetObjectType(m_hSurface) == KX_TYPE_BFITSURF)
        m_result[0]->setText(QStringLiteral("BSurf, based on AbsPoints"));
    (m_nIndexBase ? m_base1 : m_base0)->setChecked(true);
    m_name->setText(m_strRootName);
    m_use->setChecked(m_bUseExisting != 0);
    // An m_nResult outside 0 to 2, such as the initial -1, checks no button here.
    if (m_nResult >= 0 && m_nResult < 3) m_result[m_nResult]->setChecked(true);
    m_explanation->setText(m_strExplanation);
    return QDialog::exec();
}

void CFreezeSurfDlg::accept() {
    m_nIndexBase = m_base1->isChecked() ? 1 : 0;
    m_strRootName = m_name->text();
    m_bUseExisting = m_use->isChecked() ? 1 : 0;
    // Stays -1 when no button is checked; FreezeSurface turns that into 0.
    m_nResult = -1;
    for (int i = 0; i < 3; ++i)
        if (m_result[i]->isChecked()) m_nResult = i;
    QDialog::accept();
}

namespace {

class ProgramFreezeDialogs : public FreezeFitUi {
public:
    // The object and the explanation only go in; the base, the root name and the reuse flag come
    // back after OK. The active window becomes the parent.
    bool FreezeCurve(CVzfDoc &, FreezeCurveFields &f) override {
        CFreezeCurveDlg dlg(QApplication::activeWindow());
        dlg.m_hCurve = f.object;
        dlg.m_nIndexBase = f.indexBase;
        dlg.m_strRootName = f.rootName;
        dlg.m_bUseExisting = f.useExisting;
        dlg.m_strExplanation = f.explanation;
        if (dlg.exec() != QDialog::Accepted) return false;
        f.indexBase = dlg.m_nIndexBase;
        f.rootName = dlg.m_strRootName;
        f.useExisting = dlg.m_bUseExisting;
        return true;
    }
    bool FreezeSurface(CVzfDoc &, FreezeSurfaceFields &f) override {
        CFreezeSurfDlg dlg(QApplication::activeWindow());
        dlg.m_hSurface = f.object;
        dlg.m_nIndexBase = f.indexBase;
        dlg.m_strRootName = f.rootName;
        dlg.m_bUseExisting = f.useExisting;
        dlg.m_nResult = f.result;
        dlg.m_strExplanation = f.explanation;
        if (dlg.exec() != QDialog::Accepted) return false;
        f.indexBase = dlg.m_nIndexBase;
        f.rootName = dlg.m_strRootName;
        f.useExisting = dlg.m_bUseExisting;
        // The fields never receive -1: with no choice made, the result is 0, the form based on
        // points.
        f.result = dlg.m_nResult < 0 ? 0 : dlg.m_nResult;
        return true;
    }
};

} // namespace

// The document side gets a pointer, so the object is static and lives until the program ends. A
// second call installs the same object again.
void InstallFreezeDialogs() {
    static ProgramFreezeDialogs dialogs;
    SetFreezeFitUi(&dialogs);
}
