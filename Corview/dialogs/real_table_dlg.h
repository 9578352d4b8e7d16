// The table of reals: one row per real of an object, each a number or the
// name of a real-valued object. Labelled rows are fixed; numbered rows may
// be inserted and deleted. OK checks every row and stays open on a refusal.
#pragma once

#include "document/object_reals.h"

#include <QDialog>
#include <QStringList>

class QTableWidget;
class QPushButton;

class CEditRealDlg : public QDialog {
    Q_OBJECT
public:
    // labels empty: numbered rows that may be inserted and deleted.
    CEditRealDlg(kx_OBJ object, const QString &caption, const std::vector<RealRow> &rows,
                 const QStringList &labels = {}, QWidget *parent = nullptr);
    std::vector<RealRow> Rows() const;
    QTableWidget *Grid() const { return m_grid; }
    void InsertRow();
    void DeleteRow();

private:
    void accept() override;
    void Renumber();

    kx_OBJ m_object;
    bool m_numbered;
    QTableWidget *m_grid;
};
