// The Orientation dialog: whether the bow lies at the lower or the higher
// end of the x axis, and the About dialog with the program's version.
#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialog_forms.h"
#include "flotan/integration.h"
#include "flotan/position.h"
#include "form_host.h"

namespace flotan {

namespace {

// A 250 by 30 picture: a hull in profile along an x axis arrow, its bow
// toward lower or higher x, and the legend. The picture of the pressed
// button (the orientation in force) lies on a blue ground inside a dark
// blue frame, so that which one is pressed shows at a glance; the style's
// own mark of a pressed button is a thin ring hardly told from the other.
QPixmap OrientationPicture(bool bowAtLowerX, bool pressed) {
    QPixmap pm(250, 30);
    pm.fill(pressed ? QColor(150, 190, 255) : QColor(Qt::white));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Hull 8 to 78 across, deck at y 4, keel at y 16; the bow rakes.
    QPainterPath hull;
    if (bowAtLowerX) {
        hull.moveTo(8, 4);
        hull.lineTo(78, 4);
        hull.lineTo(76, 16);
        hull.lineTo(24, 16);
        hull.quadTo(12, 14, 8, 4);
    } else {
        hull.moveTo(78, 4);
        hull.lineTo(8, 4);
        hull.lineTo(10, 16);
        hull.lineTo(62, 16);
        hull.quadTo(74, 14, 78, 4);
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0, 128, 0));
    p.drawPath(hull);
    // The x axis with its arrow head.
    p.setBrush(Qt::black);
    p.drawLine(4, 24, 82, 24);
    p.drawPolygon(QPolygonF({QPointF(86, 24), QPointF(80, 21), QPointF(80, 27)}));
    p.drawText(QRectF(88, 18, 10, 12), Qt::AlignLeft | Qt::AlignVCenter, "x");
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QRectF(100, 0, 150, 30), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
               bowAtLowerX ? "Bow at lower x-position than stern" : "Bow at higher x-position than stern");
    if (pressed) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 60, 190), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(1.5, 1.5, 247, 27));
    }
    return pm;
}

// The program's icon: a hull section at its waterline with a downward and
// an upward arrow.
QPixmap ProgramIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath section;
    section.moveTo(4, 10);
    section.lineTo(28, 10);
    section.quadTo(27, 26, 16, 27);
    section.quadTo(5, 26, 4, 10);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0, 128, 0));
    p.drawPath(section);
    p.setPen(QPen(QColor(0, 0, 255), 2));
    p.drawLine(1, 16, 31, 16); // waterline
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(11, 2, 11, 12); // weight down
    p.drawLine(8, 9, 11, 12);
    p.drawLine(14, 9, 11, 12);
    p.drawLine(21, 30, 21, 20); // buoyancy up
    p.drawLine(18, 23, 21, 20);
    p.drawLine(24, 23, 21, 20);
    return pm;
}

} // namespace

// ---- Orientation ------------------------------------------------------------------

OrientationDialog::OrientationDialog(FormHost &form)
    : FixedDialog(form.Window(), "OrientationDlg", "Orientation of Boat", 4080, 2055), form_(form) {
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    auto ribbon = [&](const char *name, bool bowAtLowerX) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setCheckable(true);
        QIcon icon;
        icon.addPixmap(OrientationPicture(bowAtLowerX, false), QIcon::Normal, QIcon::Off);
        icon.addPixmap(OrientationPicture(bowAtLowerX, true), QIcon::Normal, QIcon::On);
        b->setIcon(icon);
        b->setIconSize(QSize(250, 30));
        b->setFixedSize(Px(3840), Px(540));
        group->addButton(b);
        return b;
    };
    SSRibbon1 = ribbon("SSRibbon1", true);
    SSRibbon2 = ribbon("SSRibbon2", false);
    MakeOkCancel(this, CmdOk, CmdCancel);
    connect(CmdOk, &QPushButton::clicked, this, [this] { Ok(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(CmdOk);
    buttons->addStretch(1);
    buttons->addWidget(CmdCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(SSRibbon1, 0, Qt::AlignHCenter);
    outer->addWidget(SSRibbon2, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    outer->addLayout(buttons);
    FixSize();
}

void OrientationDialog::Fill() { (form_.hull.BowAtLowerX ? SSRibbon1 : SSRibbon2)->setChecked(true); }

void OrientationDialog::showEvent(QShowEvent *e) {
    FixedDialog::showEvent(e);
    atOpening_ = form_.hull.BowAtLowerX;
}

void OrientationDialog::Ok() {
    Hull &h = form_.hull;
    h.BowAtLowerX = SSRibbon1->isChecked();
    accept();
    if (h.BowAtLowerX == atOpening_) return;
    // The profile is now seen from the other side and the body view from
    // the other end.
    (form_.BtnPort->isChecked() ? form_.BtnStarbd : form_.BtnPort)->setChecked(true);
    (form_.BtnStern->isChecked() ? form_.BtnBow : form_.BtnStern)->setChecked(true);
    Module1::TransformOffsets(h, h.Sink, h.Trim, h.Heel);
    Module1::ComputeHydrostatics(h);
    form_.UpdateCGPosition();
    form_.ShowHydrostatics();
}

// ---- About ------------------------------------------------------------------------------

ProgramVersion FlotanVersion() {
    // The version the application declares, "major.minor.revision" (the
    // program declares the one it is built with, FLOTAN_VERSION).
    ProgramVersion v;
    QString declared = QCoreApplication::applicationVersion();
    if (declared.isEmpty()) declared = QStringLiteral(FLOTAN_VERSION);
    const QStringList parts = declared.split('.');
    if (parts.size() == 3) {
        bool a = false, b = false, c = false;
        const int major = parts[0].toInt(&a), minor = parts[1].toInt(&b), revision = parts[2].toInt(&c);
        if (a && b && c) v = {major, minor, revision};
    }
    return v;
}

AboutDialog::AboutDialog(QWidget *parent) : FixedDialog(parent, "AboutDlg", "About Flotan", 4785, 3360) {
    auto *Picture1 = new QLabel;
    Picture1->setObjectName("Picture1");
    Picture1->setPixmap(ProgramIcon());
    Picture1->setFixedSize(32, 32);
    Label1 = new QLabel("Flotan");
    Label1->setObjectName("Label1");
    QFont f = Label1->font();
    f.setPointSizeF(9.75);
    Label1->setFont(f);
    const ProgramVersion v = FlotanVersion();
    Label2 = new QLabel(QString("Version %1.%2.%3").arg(v.major).arg(v.minor).arg(v.revision));
    Label2->setObjectName("Label2");
    CmdOk = new QPushButton("Ok");
    CmdOk->setObjectName("CmdOk");
    CmdOk->setDefault(true);
    connect(CmdOk, &QPushButton::clicked, this, [this] { accept(); });
    auto *texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label2);
    texts->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(Picture1, 0, Qt::AlignTop);
    top->addSpacing(16);
    top->addLayout(texts, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addLayout(top, 1);
    outer->addWidget(CmdOk, 0, Qt::AlignHCenter);
    FixSize();
}

} // namespace flotan
