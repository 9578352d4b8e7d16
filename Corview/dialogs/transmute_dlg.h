// The Transmute dialog: turns a point, bead, ring or magnet into another
// type of its family (absolute or relative) and, for a relative target,
// lets the user choose the support it is measured from. The caller sets the
// object and the preselected target, runs exec() and reads the target and
// the based-on text after OK. Also binds Edit/Move Point and Edit/Transmute.
#pragma once

#include <kxkernel/kxbase.h>

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class CommandTable;
class CVzfDoc;
class QComboBox;
class QLabel;
class QRadioButton;

class CXmutePtDlg : public QDialog {
    Q_OBJECT
public:
    CXmutePtDlg(CVzfDoc *doc, QWidget *parent = nullptr);

    // Fields: the chosen target (index in the dialog's order of targets),
    // the object, the chosen support's label and whether the target needs
    // a support.
    int m_nTarget = -1;
    kx_OBJ m_hObject = nullptr;
    QString m_strBasedOn = QStringLiteral("*EMPTY*");
    int m_bSupportNeeded = 0;

    int exec() override;
    void accept() override;
    void OnToAbsPoint();
    void OnToRelativePoint();

    QRadioButton *Target(int i) const { return m_radios[size_t(i)]; }
    QComboBox *BasedOn() const { return m_list; }
    QLabel *ObjectLabel() const { return m_static; }

private:
    // False when no support is available (the dialog was cancelled).
    bool FillSupports();
    bool OnInitDialog();

    CVzfDoc *m_pDoc;
    std::array<QRadioButton *, 9> m_radios{};
    QComboBox *m_list;
    QLabel *m_static;
};

// Binds Edit/Move Point (the reals prompt on the selected object's location)
// and Edit/Transmute (the dialog above); stopDialogOpen tells whether an
// animation's Stop dialog is open, which disables Edit/Transmute.
void BindPointCommands(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent);
// The enabling rules of the two commands on the window side.
bool MovePointEnabled(CVzfDoc *doc);
bool TransmuteEnabled(CVzfDoc *doc);
