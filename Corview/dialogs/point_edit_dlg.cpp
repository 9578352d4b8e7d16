/*
 * Adds to the generic object dialog a list of where a point-like object lies. The base constructor
 * builds the field list and the side column first; then the label and the list are added there,
 * and FillLocation() evaluates the object once, so later edits don't change the lines.
 */
#include "dialogs/point_edit_dlg.h"

#include <kxkernel/object.h>
#include <kxkernel/points.h>
#include <kxkernel/surfaces.h>

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CPointEditDlg::CPointEditDlg(CVzfDoc &doc, kx_OBJ working, bool creating, QWidget *parent)
    : CGenericEditDlg(doc, working, creating, parent) {
    auto *label = new QLabel(QStringLiteral("Initial location"));
    m_location = new QListWidget;
    // Sorting puts the lines in the order of their texts, not in the order FillLocation() adds
    // them.
    m_location->setSortingEnabled(true);
    m_location->setMinimumWidth(150);
    label->setBuddy(m_location);
    SideColumn()->addWidget(label);
    SideColumn()->addWidget(m_location, 1);
    // The base has built the field list (a support picked in a resumed
    // opening is in the working object already); the lines keep the
    // location of this moment while the dialog runs.
    FillLocation();
}

// A null object counts as sub-class 0 and gives false, so the caller needs no check of its own.
bool CPointEditDlg::UsesPointDialog(kx_OBJ object) {
    switch (object ? kx_GetObjectSubClass(object) : 0) {
    case 'p': case 'e': case 'm': case 'r': return true;
    default: return false;
    }
}

void CPointEditDlg::FillLocation() {
    kx_OBJ o = Object();
    double xyz[3] = {0.0, 0.0, 0.0};
    if (!kx_EvalPoint(o, xyz)) {
        m_location->addItem(QStringLiteral("Error"));
        return;
    }
    // Six decimals are written: 1.5 is shown as "X = 1.500000".
    const auto line = [this](const char *name, double value) {
        m_location->addItem(QString::asprintf("%s = %f", name, value));
    };
    line("X", xyz[0]);
    line("Y", xyz[1]);
    line("Z", xyz[2]);
    // A failed evaluation below drops only the parameters; the coordinates already listed stay.
    switch (kx_GetObjectSubClass(o)) {
    case 'e': {
        kx_OBJ host = nullptr;
        double t = 0.0;
        if (kx_EvalBead(o, &host, &t)) line("t", t);
        break;
    }
    case 'm': {
        kx_OBJ host = nullptr;
        double u = 0.0, v = 0.0;
        if (kx_Magnet(o, &host, &u, &v)) {
            line("u", u);
            line("v", v);
        }
        break;
    }
    case 'r': {
        kx_OBJ snake = nullptr, surface = nullptr;
        double t = 0.0, u = 0.0, v = 0.0;
        if (kx_Ring(o, &snake, &t, &surface, &u, &v)) {
            line("t", t);
            line("u", u);
            line("v", v);
        }
        break;
    }
    default: break;
    }
}
