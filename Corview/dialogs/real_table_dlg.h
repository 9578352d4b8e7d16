// The table of reals: one row per real of an object, each a number or the
// name of a real-valued object. Labelled rows are fixed; numbered rows may
// be inserted (a new row takes the mean of its neighbours) and deleted, but
// the table keeps at least one row. A cell's text is checked when its edit
// ends (a refusal reopens the cell), and OK checks every row again.
// A row's editor is a drop-down of the real-valued objects that may serve
// (units of length to the row's power); while some row names an object a
// second, read-only column shows every row's current value.
#pragma once

#include "document/object_reals.h"

#include <QDialog>
#include <QStringList>
#include <utility>
#include <vector>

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
    // The power of length of each row's objects (0 for rows not given).
    // A row whose power no real-valued object of the model has is a plain
    // number cell; the others offer the objects in a drop-down.
    void SetLengthPowers(std::vector<int> powers);
    bool RowOffersObjects(int row) const;
    // A row whose value is fixed by the type (the last end parameter value
    // of a poly type, a relabel's 0 and 1 ends): shown, not edited.
    void LockRow(int row);
    // The most rows a numbered table may hold (0: no limit): Insert is off
    // while the table holds that many, and the grid is no taller than
    // that many rows.
    void SetMaximumRows(int rows);
    int MaximumRows() const { return m_maxRows; }
    // printf format of one double for the value column.
    void SetValueFormat(const QString &format);
    // The objects offered for a row: "type name" shown, the name carried.
    std::vector<std::pair<QString, QString>> Candidates(int row) const;
    bool ValueColumnShown() const;
    void UpdateValueColumn(int row);
    // Checks a row whose editor has just stored its text; a refused text
    // is told and its cell edited again.
    void CheckEditedRow(int row);
    // The row to edit next once the edit under way has been accepted.
    void SetNextEditRow(int row) { m_nextEditRow = row; }
    // The text a cell's edit begins with; a refused text in a drop-down
    // cell brings it back, and so does Escape there (checked again).
    void NoteEditStart(int row, const QString &text);
    void RestoreEditStart(int row);

private:
    void accept() override;
    void Renumber();

    void AddValueColumn();
    void SetValueCell(int row);
    QString ValueText(int row) const;
    // The row's number, or the current value of the object it names.
    bool RowValue(int row, double &value) const;
    void EnableRowButtons();
    // The grid's height: the rows it shows at once.
    void FitVisibleRows();
    bool BelowMaximum() const;
    bool RowLocked(int row) const;
    int RowPower(int row) const;
    // The row's refusal of a text in words, empty when good.
    QString CheckRow(int row, const QString &text) const;
    // Whether the row names an object it may name.
    bool RowRefersToObject(int row) const;

    kx_OBJ m_object;
    bool m_numbered;
    std::vector<int> m_powers;
    std::vector<bool> m_offers;
    QString m_valueFormat = QStringLiteral("%f");
    bool m_updating = false;
    QTableWidget *m_grid;
    QPushButton *m_insert = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_nextEditRow = -1;
    int m_editStartRow = -1;
    QString m_editStartText;
    int m_maxRows = 0;
};
