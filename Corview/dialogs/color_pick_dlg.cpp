/*
 * Lets the user choose a color number from 0 to 255, by typing it or by clicking one of 16 painted
 * swatches. The mouse handlers share m_pressed and m_onPressed: a press marks a swatch, moving
 * updates the mark, and a release on the same swatch sets m_color and the code edit. OK takes its
 * value from the edit, so the edit has to be kept in step with m_color.
 */
#include "dialogs/color_pick_dlg.h"

#include "views/kx_gl_draw.h"

#include <platform/message_box.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

CColorPickDlg::CColorPickDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ColorPickDlg"));
    setWindowTitle(QStringLiteral("Colors"));
    m_code = new QLineEdit;
    m_code->setObjectName(QStringLiteral("Code"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CColorPickDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Code")));
    row->addWidget(m_code);
    auto *layout = new QVBoxLayout(this);
    // The swatches take the top 130 pixels.
    layout->addSpacing(130);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setMinimumWidth(170);
}

// Four swatches to a row, each 25 by 20 pixels. Swatch 6 is column 2, row 1, so it runs from (85,
// 40) to (109, 59); the -1 is there because QRect counts its bottom right corner as inside. The
// last row ends at 119, within the 130 pixels set aside in the layout.
QRect CColorPickDlg::SwatchRect(int i) {
    const int col = i % 4, row = i / 4;
    return QRect(QPoint(15 + 35 * col, 10 + 30 * row), QPoint(40 + 35 * col - 1, 30 + 30 * row - 1));
}

// A point in the gaps between swatches belongs to none and gives -1.
int CColorPickDlg::SwatchAt(const QPoint &p) {
    for (int i = 0; i < 16; ++i)
        if (SwatchRect(i).contains(p)) return i;
    return -1;
}

QColor CColorPickDlg::SwatchColor(int i) {
    float r = 0, g = 0, b = 0;
    kx_gl_PaletteColor(i, &r, &g, &b);
    // The casts cut off the fraction: a component of 0.5 becomes 127.
    return QColor(int(r * 255), int(g * 255), int(b * 255));
}

int CColorPickDlg::exec() {
    m_code->setText(QString::number(m_color));
    return QDialog::exec();
}

void CColorPickDlg::paintEvent(QPaintEvent *) {
    QPainter p(this);
    for (int i = 0; i < 16; ++i) {
        const QRect r = SwatchRect(i);
        p.fillRect(r, SwatchColor(i));
        QColor label = (i == 0 || i == 1 || i == 8 || i == 9) ? Qt::white : Qt::black;
        // The pressed swatch's label merges with it while the pointer is on it.
        if (i == m_pressed && m_onPressed) label = SwatchColor(i);
        p.setPen(label);
        p.drawText(QRect(r.left() + 3, r.top() + 2, r.width() - 3, r.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                   QString::asprintf("%2i", i));
    }
    // Colors from 16 to 255 are valid but have no swatch, so no frame is drawn for them.
    if (m_color >= 0 && m_color < 16) {
        const QRect r = SwatchRect(m_color);
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        // Two pixels clear of the swatch on every side. Lines, not a
        // stroked rectangle: a stroked QRect reaches one pixel beyond its
        // right() and bottom().
        const int left = r.left() - 2, top = r.top() - 2, right = r.right() + 2, bottom = r.bottom() + 2;
        const QPoint corners[5] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
        p.drawPolyline(corners, 5);
    }
}

void CColorPickDlg::mousePressEvent(QMouseEvent *e) {
    const int i = SwatchAt(e->position().toPoint());
    if (e->button() != Qt::LeftButton || i < 0) return;
    m_pressed = i;
    m_onPressed = true;
    update();
}

void CColorPickDlg::mouseMoveEvent(QMouseEvent *e) {
    if (m_pressed < 0) return;
    const bool on = SwatchRect(m_pressed).contains(e->position().toPoint());
    // Repaints only when the pointer crosses the swatch's edge, not at every move.
    if (on != m_onPressed) {
        m_onPressed = on;
        update();
    }
}

// The choice is made here and not at the press, so dragging off the swatch before letting go
// leaves the color as it was.
void CColorPickDlg::mouseReleaseEvent(QMouseEvent *e) {
    if (m_pressed < 0) return;
    if (SwatchRect(m_pressed).contains(e->position().toPoint())) {
        m_color = m_pressed;
        m_code->setText(QString::number(m_color));
    }
    m_pressed = -1;
    m_onPressed = false;
    update();
}

// The first click of the pair has already set m_color and the edit, so a double click on one
// swatch accepts that swatch.
void CColorPickDlg::mouseDoubleClickEvent(QMouseEvent *e) {
    if (m_color >= 0 && SwatchAt(e->position().toPoint()) == m_color) accept();
}

void CColorPickDlg::accept() {
    bool ok = false;
    // An empty or non-numeric text clears ok and is refused like a number out of range; m_color
    // then keeps its value.
    const int v = m_code->text().trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 255) {
        platform::MessageBox(QStringLiteral("Please enter an integer between 0 and 255."), {},
                             platform::MB_ICONWARNING, this);
        m_code->setFocus();
        return;
    }
    m_color = v;
    QDialog::accept();
}
