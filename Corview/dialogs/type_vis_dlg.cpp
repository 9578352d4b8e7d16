/*
 * Provides three small choice dialogs: tangent edges of a surface, one line from a list of types,
 * and visibility bits of an object kind. They share one pattern: the caller sets fields, exec()
 * copies them to the widgets, and accept() copies the widgets back, so Cancel leaves the fields
 * alone. The edge and visibility dialogs translate between bit masks and check boxes, while the
 * type dialog works on newline-separated text.
 */
#include "dialogs/type_vis_dlg.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/value_rules.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <cstdlib>

namespace {
// QDialog::accept is virtual, so connecting to it through the base class still runs the accept()
// of the actual dialog, where the widgets are read.
QDialogButtonBox *OkCancel(QDialog *dlg) {
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return buttons;
}
} // namespace

// ---------------------------------------------------------------- edge tangency

CBlendSurfTypeDlg::CBlendSurfTypeDlg(int flags, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BlendSurfTypeDlg"));
    setWindowTitle(QStringLiteral("Edge Tangency"));
    // One bit per edge, lowest first: flags of 10 (2 + 8) set edges 2 and 4.
    m_edge1 = flags & 1 ? 1 : 0;
    m_edge2 = flags & 2 ? 1 : 0;
    m_edge3 = flags & 4 ? 1 : 0;
    m_edge4 = flags & 8 ? 1 : 0;
    const char *labels[4] = {"Edge 1 (v=0)", "Edge 2 (u=1)", "Edge 3 (v=1)", "Edge 4 (u=0)"};
    for (int i = 0; i < 4; ++i) {
        m_boxes[std::size_t(i)] = new QCheckBox(QLatin1String(labels[i]));
        m_boxes[std::size_t(i)]->setObjectName(QStringLiteral("Edge%1").arg(i + 1));
    }
    auto *layout = new QVBoxLayout(this);
    // Field order: edge 4, edge 2, edge 1, edge 3.
    for (int edge : {4, 2, 1, 3})
        layout->addWidget(m_boxes[std::size_t(edge - 1)]);
    layout->addWidget(OkCancel(this));
}

// The boxes are loaded here and not in the constructor, so changes the caller makes to the fields
// before running the dialog are shown.
int CBlendSurfTypeDlg::exec() {
    m_boxes[0]->setChecked(m_edge1);
    m_boxes[1]->setChecked(m_edge2);
    m_boxes[2]->setChecked(m_edge3);
    m_boxes[3]->setChecked(m_edge4);
    return QDialog::exec();
}

void CBlendSurfTypeDlg::accept() {
    m_edge1 = m_boxes[0]->isChecked();
    m_edge2 = m_boxes[1]->isChecked();
    m_edge3 = m_boxes[2]->isChecked();
    m_edge4 = m_boxes[3]->isChecked();
    QDialog::accept();
}

// Gives the edge numbers in rising order: flags of 5 have bits 1 and 4 set, which builds "1, 3, "
// and returns "1, 3". Bits above the fourth are ignored, so 16 gives "NONE".
QString EdgeTangencyText(int flags) {
    QString text;
    for (int k = 1; k <= 4; ++k)
        if (flags & (1 << (k - 1))) text += QStringLiteral("%1, ").arg(k);
    if (text.isEmpty()) return QStringLiteral("NONE");
    // Removes the comma and space left behind the last number.
    text.chop(2);
    return text;
}

// ---------------------------------------------------------------- type choice

CGenericTypeDlg::CGenericTypeDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GenericTypeDlg"));
    m_list = new QComboBox;
    m_list->setObjectName(QStringLiteral("TypeList"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(OkCancel(this));
}

// Splits m_choices into list rows at each newline and selects the row whose leading number equals
// m_value. A row enters the list only when its newline is reached, so the last choice needs one
// too.
int CGenericTypeDlg::exec() {
    setWindowTitle(QStringLiteral("Select Type attribute for ") + m_typeName);
    m_list->clear();
    int select = -1, line = 0;
    QString current;
    const QByteArray text = m_choices.toLatin1();
    for (char c : text) {
        // At a dot, current holds the line up to that point: for a line starting "12." it is "12",
        // which matches an m_value of 12. Later dots in the line parse to the same leading number,
        // and the first matching line wins because select is then no longer negative.
        if (c == '.' && select < 0 && std::atoi(current.toLatin1().constData()) == m_value) select = line;
        if (c == '\n') {
            m_list->addItem(current);
            current.clear();
            ++line;
            continue;
        }
        current += QLatin1Char(c);
    }
    // No line carries the present value: the first line is offered.
    m_list->setCurrentIndex(select >= 0 ? select : (m_list->count() > 0 ? 0 : -1));
    return QDialog::exec();
}

// The caller gets the complete text of the row, number included, and has to take the value from
// it.
void CGenericTypeDlg::accept() {
    m_chosen = m_list->currentText();
    QDialog::accept();
}

// ---------------------------------------------------------------- visibility

CVisibilityDlg::CVisibilityDlg(VisKind kind, int type, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_type(type) {
    setObjectName(QStringLiteral("VisibilityDlg"));
    const char *title = "Visibility";
    // Each table row pairs a bit with its label, and the row order is the order of the boxes on
    // screen. Bit 0 marks the "hidden" row, which is a separate state and not part of the mask.
    // The same bit means different things per kind: 4 is the polyline of a curve but the net of a
    // triangle mesh.
    switch (kind) {
    case VisKind::Surface:
        title = "Surface Visibility";
        m_table = {{8, "boundary lines (8)"}, {16, "net (16)"}, {1, "u=constant lines (1)"},
                   {2, "v=constant lines (2)"}, {0, "hidden"}};
        break;
    case VisKind::Curve:
        title = "Curve Visibility";
        m_table = {{1, "curve (1)"}, {0, "hidden"}, {4, "polyline (4)"}, {2, "tickmarks (2)"}};
        break;
    case VisKind::WireFrame:
        title = "WireFrame Visibility";
        m_table = {{1, "wires (1)"}, {0, "hidden"}, {2, "points (2)"}};
        break;
    case VisKind::TriMesh:
        title = "TriMesh Visibility";
        m_table = {{1, "triangles (1)"}, {0, "hidden"}, {2, "boundary (2)"}, {4, "net (4)"}};
        break;
    case VisKind::Generic:
        m_table = {{0, "hidden"}};
        break;
    case VisKind::Solid:
        title = "Solid Visibility";
        m_table = {{8, "boundary lines (8)"},    {0, "hidden"},
                   {16, "net (16)"},             {1, "u-direction lines (1)"},
                   {2, "v-direction lines (2)"}, {4, "w-direction lines (4)"},
                   {32, "u=0, u=1 faces (32)"},  {64, "v=0, v=1 faces (64)"},
                   {128, "w=0, w=1 faces (128)"}};
        break;
    }
    setWindowTitle(QLatin1String(title));
    // m_fields, m_boxes and m_table run in parallel: index i means the same row in all three, and
    // the methods below depend on that.
    m_fields.assign(m_table.size(), 0);
    auto *layout = new QVBoxLayout(this);
    for (const Box &b : m_table) {
        QString label = QLatin1String(b.label);
        // A trimmed surface uses the same bit 16 as other surfaces; only the label differs.
        if (kind == VisKind::Surface && b.bit == 16 && type == KX_TYPE_TRIMSURF) label = QStringLiteral("triangles(16)");
        auto *box = new QCheckBox(label);
        box->setObjectName(b.bit ? QStringLiteral("Bit%1").arg(b.bit) : QStringLiteral("Hidden"));
        m_boxes.push_back(box);
        layout->addWidget(box);
    }
    layout->addWidget(OkCancel(this));
}

// Returns null when the kind has no such bit, for example 16 for a wire frame. Asking for 0 finds
// the "hidden" box.
QCheckBox *CVisibilityDlg::BoxOfBit(int bit) const {
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].bit == bit) return m_boxes[i];
    return nullptr;
}

// Works from the stored fields, not the boxes, so choices count only after OK. With "boundary
// lines (8)" and "u=constant lines (1)" set the result is 9; "hidden" is left out and read through
// Hidden().
int CVisibilityDlg::Bits() const {
    int bits = 0;
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].bit && m_fields[i]) bits |= m_table[i].bit;
    return bits;
}

int CVisibilityDlg::Hidden() const {
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].bit == 0) return m_fields[i];
    return 0;
}

// Must run before exec() to preselect boxes. For a surface, bits of 9 with hidden 0 set the rows
// for 8 and 1 and clear the rest. Bits without a row are dropped, so Bits() does not return them.
void CVisibilityDlg::SetBits(int bits, int hidden) {
    for (std::size_t i = 0; i < m_table.size(); ++i)
        m_fields[i] = m_table[i].bit ? ((bits & m_table[i].bit) ? 1 : 0) : (hidden ? 1 : 0);
}

int CVisibilityDlg::exec() {
    for (std::size_t i = 0; i < m_table.size(); ++i)
        m_boxes[i]->setChecked(m_fields[i] != 0);
    // Bits the type cannot show are offered disabled.
    const int limited = (m_kind == VisKind::Surface || m_kind == VisKind::Solid) ? 16
                        : (m_kind == VisKind::Curve || m_kind == VisKind::TriMesh) ? 4
                                                                                   : 0;
    // Surfaces and solids have bit 16 checked against the type, curves and triangle meshes bit 4.
    // Zero means nothing to check; it has to be skipped, because BoxOfBit(0) would return the
    // "hidden" box.
    if (limited)
        if (QCheckBox *b = BoxOfBit(limited)) b->setEnabled(kx_IsValidVisibility(m_type, limited) != 0);
    return QDialog::exec();
}

// A disabled box still reports its check mark, so a bit that was set before the dialog opened is
// kept even if the user could not change it.
void CVisibilityDlg::accept() {
    for (std::size_t i = 0; i < m_table.size(); ++i)
        m_fields[i] = m_boxes[i]->isChecked() ? 1 : 0;
    QDialog::accept();
}
