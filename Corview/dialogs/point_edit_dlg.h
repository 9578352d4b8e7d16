// The object dialog of the point-like objects (points, beads, magnets and
// rings): the generic dialog with a second list, "Initial location", that
// shows where the object lay when the dialog opened: its coordinates and,
// for a bead, magnet or ring, its parameters on its host.
#pragma once

#include "dialogs/object_edit_dlg.h"

class CPointEditDlg : public CGenericEditDlg {
    Q_OBJECT
public:
    CPointEditDlg(CVzfDoc &doc, kx_OBJ working, bool creating, QWidget *parent = nullptr);

    QListWidget *LocationList() const { return m_location; }

    // True for the sub-class letters whose objects this dialog edits.
    static bool UsesPointDialog(kx_OBJ object);

private:
    void FillLocation();

    QListWidget *m_location;
};
