// The Similar Label dialog: the source and destination curves of a
// relabel, each shown by its type and name, with Reverse Order to swap
// them. The caller sets the two objects, runs the dialog and reads them
// back after OK.
#pragma once

#include <kxkernel/kxbase.h>

#include <QDialog>

class QLineEdit;

class CSimLabelDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSimLabelDlg(QWidget *parent = nullptr);
    kx_OBJ m_source = nullptr;
    kx_OBJ m_destination = nullptr;

    int exec() override;
    void OnReverseOrder();
    QLineEdit *SourceEdit() const { return m_sourceText; }
    QLineEdit *DestinationEdit() const { return m_destinationText; }

private:
    void ShowObjects();
    QLineEdit *m_sourceText = nullptr;
    QLineEdit *m_destinationText = nullptr;
};
