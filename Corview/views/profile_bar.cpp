/*
 * Draws a graph of values sampled along one or two kernel objects in a strip below a wire view,
 * and for kinds 2 and 3 lets the user change the object's values from the keyboard. Requests and
 * model news enter through CWireView, pass to the CWireframeFrame that reserves room in the MDI
 * window, and end in CCurvProfile. Changes mostly just set m_recompute and ask for a repaint; the
 * next paint fills the table and draws it. Painting also stores the pixel positions of the
 * controls, which mouse picking and key stepping read afterwards. A value edit runs from the first
 * Ctrl+arrow until Ctrl is released or the bar closes, and a reload must be bracketed by
 * SaveProfileObjects and RestoreProfileObjects.
 */
#include "views/profile_bar.h"

#include "commands/command_table.h"
#include "document/edit_transaction.h"
#include "document/program_settings.h"
#include "document/vzf_doc.h"
#include "views/view_host.h"
#include "views/wire_view.h"

#include <kxkernel/entity_ids.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/evaluation.h>
#include <kxkernel/model.h>
#include <kxkernel/nurbs.h>
#include <kxkernel/object.h>
#include <platform/message_box.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kLeft = 80; // x of the profile's start

// Null while the bar has no view, so callers test the result before using it.
CVzfDoc *DocOf(CCurvProfile *bar) { return bar->m_view ? bar->m_view->GetDocument() : nullptr; }

QString TypeAndName(kx_OBJ o) {
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(o))),
                                       QString::fromLatin1(kx_GetObjectName(o)));
}

} // namespace

CCurvProfile::CCurvProfile(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    if (ViewHost *app = ViewHost::Current()) m_height = app->Settings().curvatureProfileHeight;
    // A stored height of zero or less falls back to 100 pixels, since the height is also fixed on
    // the widget below.
    if (m_height <= 0) m_height = 100;
    const QFontMetrics fm(QFont(QStringLiteral("monospace")));
    const int c = fm.averageCharWidth(), h = fm.height();
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setGeometry(c, h / 2, 7 * c, 5 * h / 4);
    m_porc = new QPushButton(QStringLiteral("Porc."), this);
    m_porc->setGeometry(c, int(2.25 * h), 7 * c, int(1.25 * h));
    m_scroll = new QScrollBar(Qt::Vertical, this);
    // The range is negative because a vertical scroll bar has its minimum at the top: the zoom is
    // the negated position, and the starting value 0 puts the slider at the bottom, unmagnified.
    m_scroll->setRange(-12, 0);
    m_scroll->setValue(0);
    m_scroll->setPageStep(2);
    connect(m_scroll, &QScrollBar::valueChanged, this, &CCurvProfile::OnScroll);
    // Closing the bar records its value edit: not under a computation.
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!RefusedWhileBusy()) emit closeRequested();
    });
    connect(m_porc, &QPushButton::clicked, this, &CCurvProfile::porcupineToggled);
    kx_Redim(&m_table, 2, -1, m_n + 1, 0, 3);
    setFixedHeight(m_height);
}

CCurvProfile::~CCurvProfile() {
    // A bar that goes with its window in the middle of a value edit lets
    // Undo work again.
    AbandonEdit();
}

QSize CCurvProfile::sizeHint() const { return QSize(width(), m_height); }

void CCurvProfile::OnScroll(int position) {
    // Top (-12) magnifies 4096 times, bottom (0) not at all.
    const int zoom = std::clamp(-position, 0, 12);
    // Positions that give the zoom already in use cause no new computation.
    if (zoom == m_zoom) return;
    m_zoom = zoom;
    m_recompute = 1;
    update();
}

// Runs from paintEvent, so several changes before a paint cost one computation. The flag is
// cleared first, which keeps a failing profile from being computed again at each repaint; m_failed
// then makes the paint show the error text until something sets the flag again.
void CCurvProfile::Recompute() {
    m_recompute = 0;
    if (!m_objectsValid || !m_objects[0] || !m_view) return;
    // Rows run from -1 to m_n + 1, one beyond each end of the drawn rows 0 to m_n, and columns
    // from 0 to 3. The drawing takes the horizontal position from column 2 and the plotted value
    // from column 3.
    kx_Redim(&m_table, 2, -1, m_n + 1, 0, 3);
    m_failed = !m_view->ComputeProfile(m_objects, m_kind, m_n, &m_table, &m_minimum, &m_maximum,
                                       &m_breakParams, &m_breakCodes);
    // The table runs backwards when column 0 is larger in its first row than in its last. The
    // drawing then mirrors the horizontal positions, so that column 0 still grows from left to
    // right.
    if (!m_failed) m_reversed = kx::A2(&m_table, 0, 0) > kx::A2(&m_table, m_n, 0);
}

void CCurvProfile::paintEvent(QPaintEvent *) {
    // While the model is reloaded the handles are of the model that went;
    // nothing is drawn until the objects are found again.
    if (!m_objects[0] || !m_objectsValid) return;
    QPainter p(this);
    if (m_recompute) Recompute();
    // The client area, without the scroll bar along the right edge.
    QRect r = rect();
    if (m_scroll->isVisible()) r.setRight(std::min(r.right(), m_scroll->x() - 1));
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. With a scroll bar at
    // x = 784, r ends at 783, right is 784 and the graph ends at X = int(768.32) = 768.
    const int left = r.left(), top = r.top(), right = r.right() + 1, bottom = r.bottom() + 1;
    const int X = int(0.98 * right);
    const QPen black(Qt::black, 1), grey(QColor(150, 150, 150), 1), grey2(QColor(150, 150, 150), 2),
        light(QColor(175, 175, 175), 1), red(Qt::red, 3);
    p.setBackground(QColor(192, 192, 192));
    static const char *kinds[] = {"curvature", "velocity", "", "", "tangency", "clearance"};
    // The clamp keeps the index inside the six entries of the table.
    const QString kindName = QString::fromLatin1(kinds[std::clamp(m_kind, 0, 5)]);
    if (m_failed) {
        p.setPen(black);
        // The text's top left corner at the point, as the caption's.
        p.drawText(left + (right - left) / 3, top + (bottom - top) / 2 + p.fontMetrics().ascent(),
                   QStringLiteral("Object is in error!"));
    } else {
        const double w = std::pow(2.0, m_zoom);
        // The bounds are pushed slightly past zero on both sides. The zero line is thus inside the
        // span, and a profile that is zero throughout still gives hi - lo > 0, so k stays finite.
        const double lo = std::min(m_minimum, -0.0001 / w), hi = std::max(m_maximum, 0.0001 / w);
        const double s = (hi - lo) / w, k = 1.0 / s;
        // d is the height of the zero line above the bottom, as a fraction. Unzoomed it comes to
        // -lo * k: with values from -1 to 3, s = 4, k = 0.25 and d = 0.5 - 0.25 = 0.25. At zoom 2,
        // s = 1 and the values reach past both edges, so d stays 0.5 and the zero line is centred.
        // The clamp keeps the line off the very edge.
        double d = 0.5;
        if (hi * k + 0.5 < 1) d = 1.5 - (hi * k + 0.5);
        if (lo * k + 0.5 > 0) d -= lo * k + 0.5;
        d = std::clamp(d, 0.04, 0.96);
        // Window y grows downwards, so larger values get smaller results. With values from -1 to 3
        // and a bottom of 100, d is 0.25: the value 3 lands at about 6, and -1 at about 98.
        auto yOf = [&](double v) { return int((1 - d - 0.92 * v * k) * bottom + 0.5); };
        const int y1 = int(0.04 * top + 0.96 * bottom), y2 = int(0.04 * bottom + 0.96 * top);
        p.setPen(black);
        if (m_kind != 3) {
            // The scale bar with its label: the span it stands for.
            const int x = int(0.7 * left + 0.3 * right);
            p.drawLine(x, y1, x, y2);
            p.drawLine(x - 5, y1, x + 5, y1);
            p.drawLine(x - 5, y2, x + 5, y2);
            // The bar covers 0.92 of the height, which is the distance yOf gives to a value of s,
            // so s is the span to print. For values from -1 to 3 that is 4 unzoomed and 1 at zoom
            // 2. Kind 0 multiplies it by the last entry of column 2.
            const double J = m_kind == 0 ? kx::A2(&m_table, m_n, 2) * s : s;
            // Two exponent digits, as the label is written here directly.
            m_scaleLabel = QString::asprintf("%.2g", std::fabs(J));
            p.drawText(x - 8, int(0.55 * top + 0.45 * bottom), m_scaleLabel);
        } else {
            m_scaleLabel.clear();
        }
        const int y0 = int(bottom * (1 - d) + 0.5);
        p.drawLine(kLeft, y0, X, y0);
        if (m_kind >= 1 && m_kind <= 3)
            for (int i = 1; i <= 9; ++i) {
                const int x = int((1 - i / 10.0) * kLeft + (i / 10.0) * X);
                p.drawLine(x, y0 - 4, x, y0 + 4);
            }
        // The circle marks the end where row 0 of the table is drawn: the left one normally, the
        // right one when the table is reversed.
        p.drawEllipse(QPoint(m_reversed ? X : kLeft, y0), 5, 5);
        if (m_kind == 3) {
            p.setPen(grey);
            // The diagonal is where value equals position. With values from 0 to 1, unzoomed, d is
            // clamped to 0.04 and yOf(1) is 0.04 of the height, which is y2.
            p.drawLine(kLeft, y0, X, y2);
        }
        if (m_kind >= 1 && m_kind <= 3) {
            std::vector<int> vertical{kLeft, X};
            // Rebuilt at each paint as x, y pairs, so control number i, counted from 1, is at
            // index 2 * (i - 1). A resize or zoom therefore moves the places that mouse picking
            // tests as well.
            m_controlPositions.clear();
            kx_OBJ o = m_objects[0];
            const int type = kx_GetObjectType(o);
            if (type == KX_TYPE_BGRAPH || type == KX_TYPE_RELABEL) {
                int32_t degree = 0;
                kx_GetObjectInt(o, 0, &degree);
                const int m = kx_NReals(o);
                // The order cannot exceed the number of values: degree 3 with only 3 values gives
                // order 3, not 4. The knot array below then needs order + m = 6 entries.
                const int order = std::min(int(degree) + 1, m);
                if (m >= 1 && order >= 1) {
                    kx::ScopedArray knots, g;
                    kx_Redim(&knots, 1, 1, order + m);
                    kx_Redim(&g, 1, 1, m);
                    kx_KNOTS(order, m, &knots);
                    kx_Greville(order, m, &knots, &g);
                    const int glo = kx_LBound(&g, 1);
                    for (int i = 1; i <= m; ++i) {
                        // Each value is drawn above its Greville abscissa, the average of
                        // neighbouring knots that belongs to that coefficient. The offset from glo
                        // allows for whatever lower bound the array has.
                        const double a = kx::A1(&g, glo + i - 1);
                        double v = 0;
                        kx_GetObjectReal(o, i - 1, &v);
                        m_controlPositions.push_back(int((1 - a) * kLeft + a * X + 0.5));
                        m_controlPositions.push_back(yOf(v));
                    }
                }
            } else if (type == KX_TYPE_POLYGRAPH) {
                const int m = kx_NReals(o);
                // All reals but the last become vertical lines, placed between kLeft and X. With X
                // = 980, a real of 0.25 gives 60 + 245 = 305.
                for (int i = 0; i + 1 < m; ++i) {
                    double rr = 0;
                    kx_GetObjectReal(o, i, &rr);
                    vertical.push_back(int((1 - rr) * kLeft + rr * X + 0.5));
                }
            }
            const size_t nc = m_controlPositions.size() / 2;
            for (size_t i = 0; i < nc; ++i) {
                const QPoint c(m_controlPositions[2 * i], m_controlPositions[2 * i + 1]);
                p.setPen(grey);
                p.drawLine(c.x(), y0, c.x(), c.y());
                p.drawEllipse(c, 3, 3);
            }
            p.setPen(light);
            for (size_t i = 1; i < nc; ++i)
                p.drawLine(m_controlPositions[2 * i - 2], m_controlPositions[2 * i - 1],
                           m_controlPositions[2 * i], m_controlPositions[2 * i + 1]);
            p.setPen(grey2);
            for (int x : vertical)
                p.drawLine(x, y1, x, y2);
        }
        p.setPen(black);
        const double total = kx::A2(&m_table, m_n, 2);
        QPoint prev;
        // The lower limit of 1 keeps the remainder below from dividing by zero when m_n is under
        // 10. With m_n = 100 a tick falls on every tenth row.
        const int tick = std::max(1, m_n / 10);
        for (int i = 0; i <= m_n; ++i) {
            // Column 2 is divided by its last entry to give a position from the start to the end
            // of the axis. If that entry is not positive, the rows are spaced evenly instead.
            double u = total > 0 ? kx::A2(&m_table, i, 2) / total : double(i) / m_n;
            if (m_reversed) u = 1 - u;
            const QPoint q(int(int((1 - u) * kLeft + u * X) + 0.5), yOf(kx::A2(&m_table, i, 3)));
            if (i > 0) p.drawLine(prev, q);
            if (i % tick == 0) p.drawLine(q.x(), q.y() - 2, q.x(), q.y() + 2);
            prev = q;
        }
        // The chosen control may outlast the positions it was picked from, so its number is
        // checked against the current list before indexing.
        if (m_currentControl > 0 && size_t(m_currentControl) <= m_controlPositions.size() / 2) {
            const int cx = m_controlPositions[2 * (m_currentControl - 1)];
            const int cy = m_controlPositions[2 * (m_currentControl - 1) + 1];
            p.setPen(red);
            p.drawLine(cx - 8, cy, cx + 8, cy);
            p.drawLine(cx, cy - 8, cx, cy + 8);
        }
    }
    p.setPen(black);
    p.drawText(4, m_porc->geometry().bottom() + 8 + p.fontMetrics().ascent(),
               QStringLiteral("%1 %2").arg(TypeAndName(m_objects[0]), kindName));
}

void CCurvProfile::mousePressEvent(QMouseEvent *e) {
    // The press would end the view's nudge: not under a computation.
    if (RefusedWhileBusy()) return;
    // From here HoldsKeys reports true while the bar is not hidden, until TakeKeysBack or OnClose
    // clears the flag.
    m_holdsKeys = true;
    if (m_view && m_view->NudgedObject()) m_view->EndDrag(1);
    if (m_kind != 2 && m_kind != 3) return;
    const size_t nc = m_controlPositions.size() / 2;
    if (nc == 0) return;
    const QPoint at = e->position().toPoint();
    // A hit is within 4 pixels in both directions, and a miss keeps the present choice. The
    // current control is left out of the search, so where two controls coincide, repeated clicks
    // alternate between them.
    int chosen = m_currentControl;
    for (size_t i = 0; i < nc; ++i)
        if (std::abs(m_controlPositions[2 * i] - at.x()) <= 4 &&
            std::abs(m_controlPositions[2 * i + 1] - at.y()) <= 4 && int(i + 1) != m_currentControl)
            chosen = int(i + 1);
    if (chosen != m_currentControl) {
        m_currentControl = chosen;
        m_recompute = 1;
        update();
    }
}

// Ctrl+Up and Ctrl+Down change the chosen value by 0.1, or by 0.01 with Shift; Ctrl+Left and
// Ctrl+Right choose the neighbouring control. Other keys go to the base class.
void CCurvProfile::keyPressEvent(QKeyEvent *e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (!(mods & Qt::ControlModifier)) return QWidget::keyPressEvent(e);
    const bool shift = mods & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Down:
        return EditProfileValue(shift ? 33122 : 33120);
    case Qt::Key_Up:
        return EditProfileValue(shift ? 33123 : 33121);
    case Qt::Key_Left:
        return EditProfileValue(33124);
    case Qt::Key_Right:
        return EditProfileValue(33126);
    default:
        QWidget::keyPressEvent(e);
    }
}

// Ctrl stays down across many arrow presses, so ending the edit on its release gathers them into
// one undo step.
void CCurvProfile::keyReleaseEvent(QKeyEvent *e) {
    // The edit's change is recorded once a computation under way has ended.
    if (e->key() == Qt::Key_Control) {
        if (CommandTable::Program().Busy())
            CommandTable::Program().WhenIdle(this, [this] { EndProfileEdit(); });
        else
            EndProfileEdit();
    }
    QWidget::keyReleaseEvent(e);
}

void CCurvProfile::EditProfileValue(int command) {
    if (RefusedWhileBusy()) return;
    if ((m_kind != 2 && m_kind != 3) || !m_objectsValid) return;
    CVzfDoc *doc = DocOf(this);
    // The first command of an edit traps object errors and puts the document in value editing. The
    // document is kept in m_editDoc so that AbandonEdit can reverse both even after the bar's view
    // has changed.
    if (!m_editing && doc) {
        doc->TrapObjectErrors(1);
        doc->SetValueEditing(true);
        m_editDoc = doc;
        m_editing = 1;
    }
    const int nc = int(m_controlPositions.size() / 2);
    switch (command) {
    case 33120:
        ChangeValue(-0.1);
        break;
    case 33121:
        ChangeValue(0.1);
        break;
    case 33122:
        ChangeValue(-0.01);
        break;
    case 33123:
        ChangeValue(0.01);
        break;
    case 33124:
        // Stepping wraps around at both ends. With no control chosen (0), Left goes to the last
        // control and Right to the first.
        m_currentControl = m_currentControl <= 1 ? nc : m_currentControl - 1;
        break;
    case 33126:
        m_currentControl = m_currentControl >= nc ? 1 : m_currentControl + 1;
        break;
    default:
        break;
    }
    m_recompute = 1;
    update();
}

// Control numbers count from 1 and kernel reals from 0, hence the - 1 in the calls. A refused
// change beeps and leaves both the value and m_changed as they were.
void CCurvProfile::ChangeValue(double delta) {
    CVzfDoc *doc = DocOf(this);
    kx_OBJ o = m_objects[0];
    if (!doc || !o) return;
    auto beep = [&] { doc->Host().Beep(platform::MB_ICONWARNING); };
    if (kx_GetObjectLocked(o)) {
        doc->ShowStatusMessage(QStringLiteral("%1 is locked.").arg(TypeAndName(o)));
        beep();
        return;
    }
    const bool relabel = kx_GetObjectType(o) == KX_TYPE_RELABEL;
    const int count = kx_NReals(o);
    if (m_currentControl < 1 || m_currentControl > count) return beep();
    // The first and last values of a relabel object are fixed, and the others must stay within 0
    // to 1. With 5 values, controls 2 to 4 can move; 0.95 refuses a step of 0.1 but takes one of
    // 0.01.
    if (relabel && (m_currentControl < 2 || m_currentControl > count - 1)) return beep();
    double v = 0;
    if (kx_GetObjectReal(o, m_currentControl - 1, &v) != 0) return beep();
    if (relabel && (v + delta < 0 || v + delta > 1)) return beep();
    kx_SetObjectReal(o, m_currentControl - 1, v + delta);
    m_changed = 1;
    doc->ShowStatusMessage(QString::asprintf("%s value %d = %3.4f", TypeAndName(o).toLatin1().constData(),
                                             m_currentControl, v + delta));
    // Dependents must be invalidated before the views refresh, or they would be drawn from results
    // computed with the old value.
    kx_InvalidateObjectAndDependencies(o);
    doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, o);
}

void CCurvProfile::EndProfileEdit() {
    CVzfDoc *doc = DocOf(this);
    // Ctrl+arrows with no control chosen changed nothing: the edit ends all
    // the same, and object errors are reported again.
    if (!m_currentControl || !doc || !m_objects[0]) return AbandonEdit();
    const QString text = QStringLiteral("Tools/Graph Profile editing %1").arg(TypeAndName(m_objects[0]));
    m_currentControl = 0;
    doc->TrapObjectErrors(0);
    // An error trapped during the edit was kept quiet. With trapping off, invalidating and
    // refreshing evaluates the object again, so a remaining error can be reported.
    if (doc->ObjectErrorTrapped()) {
        kx_InvalidateObjectAndDependencies(m_objects[0]);
        doc->RefreshAllViews(nullptr, HINT_MODEL_CHANGED, m_objects[0]);
    }
    // Only a value that moved makes a change (moving between controls
    // alone leaves no undo step).
    const bool edited = m_editing != 0 && m_changed != 0;
    // The edit state is cleared before the transaction starts. If Commit leads back into this
    // function, it finds no control chosen and no edit open, and records nothing twice.
    if (m_editing) doc->SetValueEditing(false);
    m_editDoc = nullptr;
    m_editing = 0;
    m_changed = 0;
    update();
    if (edited) {
        // One change: one undo image and one history line.
        EditTransaction edit(*doc, text, HINT_MODEL_CHANGED);
        edit.Touch(m_objects[0]);
        edit.Commit();
    }
}

// Ends an edit without an undo step and without putting old values back. It works through
// m_editDoc, not the view, and a second call merely repeats the resets.
void CCurvProfile::AbandonEdit() {
    if (m_editing && m_editDoc) {
        m_editDoc->TrapObjectErrors(0);
        m_editDoc->SetValueEditing(false);
    }
    m_editDoc = nullptr;
    m_editing = 0;
    m_changed = 0;
    m_currentControl = 0;
}

// Call this before the model is replaced. The handles die with the old model, so the names are
// copied to find the objects again, and the cleared m_objectsValid stops painting, computing and
// editing in between.
void CCurvProfile::SaveProfileObjects() {
    AbandonEdit();
    for (int i = 0; i < 2; ++i)
        m_names[i] = m_objects[i] ? QByteArray(kx_GetObjectName(m_objects[i])) : QByteArray();
    m_objectsValid = 0;
}

void CCurvProfile::RestoreProfileObjects() {
    CVzfDoc *doc = DocOf(this);
    const bool had = m_objects[0] != nullptr;
    kx_OBJ found[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        m_objects[i] = nullptr;
        if (!m_names[i].isEmpty() && doc && doc->Model())
            found[i] = kx_GetObjectFromName(doc->Model(), m_names[i].constData());
    }
    m_objectsValid = 1;
    // Finding the names is not enough: the objects must also suit the kind of profile shown.
    // Otherwise both handles stay null, and a bar that had an object asks to be closed.
    if (ProfileObjectsSuit(found[0], found[1], m_kind)) {
        m_objects[0] = found[0];
        m_objects[1] = found[1];
        m_recompute = 1;
    } else if (had) {
        emit closeRequested();
    }
}

CWireframeFrame::CWireframeFrame(QMdiSubWindow *frame, CWireView *view)
    : QObject(frame), m_frame(frame), m_view(view), m_bar(new CCurvProfile(frame)) {
    m_bar->hide();
    m_bar->m_view = view;
    frame->installEventFilter(this);
    connect(m_bar, &CCurvProfile::closeRequested, this, &CWireframeFrame::OnClose);
    connect(m_bar, &CCurvProfile::porcupineToggled, this, &CWireframeFrame::OnPorcupine);
}

CWireframeFrame::~CWireframeFrame() = default;

bool CWireframeFrame::BarShown() const { return m_bar->isVisible(); }

bool CWireframeFrame::HoldsKeys() const {
    // A bar hidden with its object (deleted, replaced by nothing) has no
    // value to edit: the keys are the view's again.
    return m_bar->m_holdsKeys && !m_bar->isHidden();
}

void CWireframeFrame::Layout() {
    // The bar takes the bottom of the frame's client area; the view keeps
    // the rest.
    QLayout *l = m_frame->layout();
    // isVisibleTo asks whether the bar would show if the frame did, so the room stays reserved
    // while the frame itself is hidden.
    const int h = m_bar->isVisibleTo(m_frame) ? m_bar->m_height : 0;
    if (l) {
        QMargins m = l->contentsMargins();
        // Changing the margins posts a LayoutRequest, which eventFilter turns into another call of
        // this method. The comparison ends that cycle once the margin is right.
        if (m.bottom() != h) {
            m.setBottom(h);
            l->setContentsMargins(m);
        }
    }
    if (h > 0 && m_view) {
        const QRect vr = m_view->geometry();
        m_bar->setGeometry(vr.left(), vr.bottom() + 1, vr.width(), h);
        m_bar->m_scroll->setGeometry(m_bar->width() - 16, 0, 16, h);
        m_bar->raise();
    }
}

bool CWireframeFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_frame && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
                               event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, &CWireframeFrame::Layout, Qt::QueuedConnection);
    return false;
}

void CWireframeFrame::ShowProfile(kx_OBJ a, kx_OBJ b, int kind, CWireView *view) {
    // A value edit under way is one change, closed before the bar shows
    // another profile.
    m_bar->EndProfileEdit();
    m_bar->AbandonEdit();
    m_view = view;
    m_bar->m_view = view;
    m_bar->m_objects[0] = a;
    m_bar->m_objects[1] = b;
    m_bar->m_kind = kind;
    m_bar->m_currentControl = 0;
    const bool editor = kind == 2 || kind == 3;
    m_bar->m_porc->setVisible(!editor);
    m_bar->m_scroll->setVisible(!editor);
    m_bar->m_recompute = 1;
    m_bar->show();
    // The first call reserves the bottom margin, activate() makes the layout shrink the view at
    // once, and the second call places the bar under the view's new bottom edge.
    Layout();
    if (m_frame->layout()) m_frame->layout()->activate();
    Layout();
    if (view) view->RestartDrawing();
    m_bar->update();
}

void CWireframeFrame::OnClose() {
    // A value edit under way is one change, closed with the bar; the keys
    // go back to the view.
    m_bar->EndProfileEdit();
    m_bar->m_holdsKeys = false;
    m_bar->AbandonEdit();
    m_bar->hide();
    m_bar->m_objects[0] = m_bar->m_objects[1] = nullptr;
    if (m_view) {
        m_view->m_porcupineScale = 0;
        m_view->m_quillCount = 100;
        m_view->RestartDrawing();
    }
    Layout();
}

void CWireframeFrame::OnPorcupine() {
    if (!m_view) return;
    // Any nonzero scale switches to 0, and 0 switches to 1.
    m_view->m_porcupineScale = m_view->m_porcupineScale != 0 ? 0 : 1;
    m_view->m_quillCount = 100;
    m_view->RestartDrawing();
}

void CWireframeFrame::MarkProfileChanged() {
    // The flag is set for a hidden bar too, so its next paint does not show an outdated table.
    m_bar->m_recompute = 1;
    if (m_bar->isVisible()) m_bar->update();
}

void CWireframeFrame::SaveProfileObjects() { m_bar->SaveProfileObjects(); }

void CWireframeFrame::RestoreProfileObjects() { m_bar->RestoreProfileObjects(); }

// Both slots are checked, since one object may fill both. With a replacement the handle is swapped
// and the bar stays open; a null replacement empties both slots and hides the bar. The edit is
// abandoned and not ended, because EndProfileEdit would use the object that is going.
void CWireframeFrame::ForgetProfileObject(kx_OBJ object, kx_OBJ replacement) {
    bool gone = false;
    for (kx_OBJ &o : m_bar->m_objects)
        if (o && o == object) {
            o = replacement;
            gone = gone || !replacement;
        }
    if (gone) {
        m_bar->AbandonEdit();
        m_bar->m_objects[0] = m_bar->m_objects[1] = nullptr;
        m_bar->hide();
        Layout();
    }
}

void CWireframeFrame::EditProfileValue(int command) { m_bar->EditProfileValue(command); }

void CWireframeFrame::EndProfileEdit() { m_bar->EndProfileEdit(); }

void CWireframeFrame::TakeKeysBack() {
    // Once the keys are back with the view, further calls do nothing.
    if (!m_bar->m_holdsKeys) return;
    m_bar->m_holdsKeys = false;
    m_bar->EndProfileEdit();
}

// Creates the helper at most once per view. A view whose parent is not an MDI subwindow gets none,
// and ShowProfile then has no effect.
void AttachWireframeFrame(CWireView *view) {
    if (view->Frame()) return;
    auto *frame = qobject_cast<QMdiSubWindow *>(view->parentWidget());
    if (!frame) return;
    view->SetFrame(new CWireframeFrame(frame, view));
}

void CWireView::ShowProfile(kx_OBJ a, kx_OBJ b, int kind) {
    AttachWireframeFrame(this);
    if (m_frame) m_frame->ShowProfile(a, b, kind, this);
}

// Does nothing for a view that has not yet shown a profile. AboutToReload must arrive while the
// old objects still exist, and Reloaded once the new model can be searched by name.
void CWireView::TellProfileBar(ProfileNews news, kx_OBJ object, kx_OBJ replacement) {
    if (!m_frame) return;
    switch (news) {
    case ProfileNews::Changed:
        m_frame->MarkProfileChanged();
        break;
    case ProfileNews::ObjectDestroyed:
        m_frame->ForgetProfileObject(object, nullptr);
        break;
    case ProfileNews::AboutToReload:
        m_frame->SaveProfileObjects();
        break;
    case ProfileNews::Reloaded:
        m_frame->RestoreProfileObjects();
        break;
    case ProfileNews::ObjectReplaced:
        m_frame->ForgetProfileObject(object, replacement);
        break;
    }
}
