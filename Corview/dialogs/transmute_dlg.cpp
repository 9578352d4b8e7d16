/*
 * Lets the user pick a new type and a support for the selected object, and binds the Move Point
 * and Transmute commands. The Transmute handler checks the selection, creates the dialog with the
 * first permitted target preselected, and passes the accepted target and support label to
 * TransmuteSelected. The dialog enables only targets the kernel permits and fills the support list
 * when one is needed; if no support exists it is rejected, possibly before it is shown. One index,
 * m_nTarget, ties the radio buttons to kTransmuteTargets.
 */
#include "dialogs/transmute_dlg.h"

#include "commands/command_table.h"
#include "dialogs/command_dlgs.h"
#include "dialogs/edit_reals_dlg.h"
#include "document/point_commands.h"
#include "document/vzf_doc.h"
#include "views/animation.h"
#include "views/model_view.h"

#include <kxkernel/access.h>
#include <kxkernel/dependency.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/object.h>
#include <kxkernel/object_naming.h>
#include <kxkernel/sda.h>

#include <platform/message_box.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The order is shared: an index here is also the index in m_radios, the value of m_nTarget, the
// result of TransmuteTargetIndex and the position in kTransmuteTargets. Reordering one means
// reordering them all.
const char *const kRadioTexts[9] = {"to AbsPoint",  "to RelPoint",  "to PolarRelPt",
                                    "to AbsMagnet", "to RelMagnet", "to AbsBead",
                                    "to RelBead",   "to AbsRing",   "to RelRing"};
// Stands in the list for "no support chosen"; accept() compares against this text, and
// m_strBasedOn starts with the same text in the header.
const QString kEmpty = QStringLiteral("*EMPTY*");

bool IsAbsoluteType(int type) {
    return type == KX_TYPE_ABSPOINT || type == KX_TYPE_ABSBEAD || type == KX_TYPE_ABSRING ||
           type == KX_TYPE_ABSMAGNET;
}

} // namespace

CXmutePtDlg::CXmutePtDlg(CVzfDoc *doc, QWidget *parent) : QDialog(parent), m_pDoc(doc) {
    setWindowTitle(QStringLiteral("Transmute"));
    m_static = new QLabel;
    auto *targets = new QGroupBox;
    auto *grid = new QGridLayout(targets);
    for (int i = 0; i < 9; ++i) {
        m_radios[size_t(i)] = new QRadioButton(QLatin1String(kRadioTexts[i]));
        // Points in the first column, magnets, beads and rings in pairs.
        const int row = i < 3 ? i : (i - 3) / 2;
        // For i = 3 this gives row 0, column 1; i = 4 gives row 0, column 2; i = 8 gives row 2,
        // column 2. Each pair thus has its absolute type on the left and its relative type on the
        // right.
        const int column = i < 3 ? 0 : 1 + (i - 3) % 2;
        grid->addWidget(m_radios[size_t(i)], row, column);
    }
    m_list = new QComboBox;
    m_list->setMinimumContentsLength(24);
    auto *based = new QHBoxLayout;
    based->addWidget(new QLabel(QStringLiteral("Based on")));
    based->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CXmutePtDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // clicked is emitted for user clicks but not for setChecked, so preselecting a target in
    // OnInitDialog does not run these handlers.
    connect(m_radios[0], &QRadioButton::clicked, this, &CXmutePtDlg::OnToAbsPoint);
    connect(m_radios[1], &QRadioButton::clicked, this, &CXmutePtDlg::OnToRelativePoint);
    connect(m_radios[2], &QRadioButton::clicked, this, &CXmutePtDlg::OnToRelativePoint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_static);
    layout->addWidget(targets);
    layout->addLayout(based);
    layout->addWidget(buttons);
}

// Needs m_hObject and m_nTarget to be set, so it runs from exec(). Returns false when a support is
// needed and none is available, and exec() then never opens the dialog.
bool CXmutePtDlg::OnInitDialog() {
    m_static->setText(CVzfDoc::ObjectTypeAndName(m_hObject));
    SDAI targets{0, nullptr};
    kx_GetTransmuteTypes(kx_GetObjectType(m_hObject), &targets);
    for (QRadioButton *r : m_radios)
        r->setEnabled(false);
    for (int i = 0; i < targets.count; ++i) {
        const int at = TransmuteTargetIndex(targets.data[i]);
        // A type the kernel permits but the dialog has no button for gives a negative index and is
        // passed over.
        if (at >= 0) m_radios[size_t(at)]->setEnabled(true);
    }
    kx_RedimSDAI(&targets, 0);
    if (m_nTarget >= 0 && m_nTarget < 9) m_radios[size_t(m_nTarget)]->setChecked(true);
    m_list->setEnabled(false);
    // An absolute object starts out needing a support, so its list is enabled here and filled
    // before the dialog opens.
    if (IsAbsoluteType(kx_GetObjectType(m_hObject))) {
        m_bSupportNeeded = 1;
        m_list->setEnabled(true);
    }
    return !m_bSupportNeeded || FillSupports();
}

// Rebuilds the whole list on each call, because clicking a relative point target runs it again.
// The preselected support is found by comparing object handles but remembered by its label, which
// is also what the caller gets back.
bool CXmutePtDlg::FillSupports() {
    SDAH available{0, nullptr};
    {
        // The inner block ends the busy scope as soon as the query returns, before the message box
        // below can open.
        BusyScope busy(m_pDoc->Host());
        kx_AvailSupportsForTransmute(m_hObject, &available);
    }
    if (available.count == 0) {
        kx_RedimSDAH(&available, 0);
        platform::MessageBox(QStringLiteral("There are no legal supports available\n") +
                                 QStringLiteral("for the proposed transmutation.") +
                                 QStringLiteral("Transmutation was cancelled."),
                             {}, platform::MB_OK, this);
        return false;
    }
    m_list->clear();
    m_list->addItem(kEmpty);
    m_strBasedOn = kEmpty;
    // The support the user most likely means: the second selected object,
    // or the base of a lone selected relative point.
    kx_OBJ expected = nullptr;
    const int selected = m_pDoc->GetCurrentSelectionSetSize();
    if (selected > 1) {
        // Index 0 is the object being transmuted, so index 1 is the first candidate for its
        // support.
        expected = m_pDoc->GetSelectedObject(1);
    } else if (selected == 1) {
        kx_OBJ only = m_pDoc->GetSelectedObject(0);
        const int type = kx_GetObjectType(only);
        if (type == KX_TYPE_RELPOINT || type == KX_TYPE_POLARRELPT) kx_GetObjectUnrealSup(only, 0, &expected);
    }
    for (int i = 0; i < available.count; ++i) {
        const QString label = CVzfDoc::ObjectTypeAndName(available.data[i]);
        m_list->addItem(label);
        // If the expected object is not among the available supports, m_strBasedOn stays *EMPTY*
        // and the user has to choose one.
        if (expected && available.data[i] == expected) m_strBasedOn = label;
    }
    kx_RedimSDAH(&available, 0);
    m_list->model()->sort(0);
    // Sorting moves the rows, *EMPTY* included, so the row to select is looked up by text only
    // afterwards.
    m_list->setCurrentIndex(m_list->findText(m_strBasedOn));
    return true;
}

// Returns Rejected without showing anything when the document or object is missing or no needed
// support exists; callers see the same result as for Cancel.
int CXmutePtDlg::exec() {
    if (!m_pDoc || !m_hObject) return QDialog::Rejected;
    if (!OnInitDialog()) return QDialog::Rejected;
    return QDialog::exec();
}

// An absolute point is measured from nothing. Clearing the list leaves its current text empty,
// which accept() lets through because m_bSupportNeeded is now 0.
void CXmutePtDlg::OnToAbsPoint() {
    m_bSupportNeeded = 0;
    m_list->clear();
    m_list->setEnabled(false);
}

void CXmutePtDlg::OnToRelativePoint() {
    m_bSupportNeeded = 1;
    m_list->setEnabled(true);
    // With no support to offer, the message has already been shown and the dialog closes as if
    // cancelled.
    if (!FillSupports()) reject();
}

// A needed support that is still *EMPTY* or blank keeps the dialog open, and the fields stay as
// they were. Otherwise the checked button and the list text are stored for the caller.
void CXmutePtDlg::accept() {
    const QString text = m_list->currentText();
    if (m_bSupportNeeded && (text == kEmpty || text.isEmpty())) {
        platform::MessageBox(QStringLiteral("To complete transmuting you will need to pick a support."), {},
                             platform::MB_OK, this);
        return;
    }
    // Stays -1 when no button is checked; the Transmute handler tests for that before indexing the
    // target table.
    m_nTarget = -1;
    for (int i = 0; i < 9; ++i)
        if (m_radios[size_t(i)]->isChecked()) m_nTarget = i;
    m_strBasedOn = text;
    QDialog::accept();
}

// ---------------------------------------------------------------- commands

bool MovePointEnabled(CVzfDoc *doc) { return doc && CanMovePoint(*doc); }

// The Stop dialog of a computation and the Stop window of a running
// animation both hold Transmute back.
bool TransmuteEnabled(CVzfDoc *doc) {
    // The null test must come first, since CanTransmute takes the document by reference.
    return doc && CStopDlg::Current() == nullptr && !CAnimation::Instance().Running() && CanTransmute(*doc);
}

void BindPointCommands(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent) {
    table.Bind(QStringLiteral("Edit/Move Point"), [activeDocument, parent](CommandCall &call) {
        CVzfDoc *doc = call.doc ? call.doc : activeDocument();
        if (!doc) return call.Fail(kCommandNeedsModel);
        // A quiet call stops here, before any message box or dialog, but a missing document has
        // already been reported as a failure.
        if (call.quiet) return;
        // A locked point is told why it cannot move; other selections the
        // item's rule excludes do nothing.
        const bool lockedOne = doc->GetCurrentSelectionSetSize() == 1 && doc->GetSelectedObject(0) &&
                               kx_GetObjectLocked(doc->GetSelectedObject(0));
        // The locked point is let past the enabling rule so that PrepareMovePoint can supply the
        // refusal text shown below.
        if (!lockedOne && !MovePointEnabled(doc)) return;
        const MovePointPrompt prompt = PrepareMovePoint(*doc);
        if (!prompt.refusal.isEmpty()) {
            platform::MessageBox(prompt.refusal, {}, platform::MB_OK, parent);
            return;
        }
        if (!prompt.object) return;
        CEditRealsDlg dlg(parent);
        dlg.m_title = prompt.title;
        dlg.m_labels = prompt.labels;
        dlg.m_values = prompt.values;
        dlg.m_places = prompt.places;
        if (dlg.exec() != QDialog::Accepted) return;
        // The prompt is passed on together with the edited values, as it still identifies the
        // object that was prepared.
        ApplyMovePoint(*doc, prompt, dlg.m_values);
    });
    table.Bind(QStringLiteral("Edit/Transmute"), [activeDocument, parent](CommandCall &call) {
        CVzfDoc *doc = call.doc ? call.doc : activeDocument();
        if (!doc) return call.Fail(kCommandNeedsModel);
        if (call.quiet || !TransmuteEnabled(doc)) return;
        kx_OBJ object = doc->GetSelectedObject(0);
        SDAI targets{0, nullptr};
        const int any = kx_GetTransmuteTypes(kx_GetObjectType(object), &targets);
        // The first type is read before the list is resized to zero, after which its data must not
        // be used.
        const int first = any ? targets.data[0] : -1;
        kx_RedimSDAI(&targets, 0);
        if (!any) {
            kx_Assert("kx_GetTransmuteTypes( type, list )", "vzfdoc", __LINE__);
            return;
        }
        const QString refusal = TransmuteRefusal(object);
        if (!refusal.isEmpty()) {
            platform::MessageBox(refusal, {}, platform::MB_ICONERROR, parent);
            return;
        }
        CXmutePtDlg dlg(doc, parent);
        dlg.m_hObject = object;
        dlg.m_nTarget = TransmuteTargetIndex(first);
        // A negative target would become a huge index once cast to size_t below, so it ends the
        // command like Cancel.
        if (dlg.exec() != QDialog::Accepted || dlg.m_nTarget < 0) return;
        const TransmuteOutcome out =
            TransmuteSelected(*doc, kTransmuteTargets[size_t(dlg.m_nTarget)], dlg.m_strBasedOn);
        // The message is shown whatever the outcome; a nonzero result only changes the icon to a
        // warning.
        platform::MessageBox(out.message, {}, out.result ? platform::MB_ICONWARNING : platform::MB_OK,
                             parent);
    });
}
