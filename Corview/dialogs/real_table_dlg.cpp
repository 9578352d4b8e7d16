/*
 * Runs a modal table in which every row holds a real number or the name of a kernel object with a
 * real value. The cell delegate notes the text an edit starts with, writes the result back and
 * calls CheckEditedRow, which checks the row once the editor has closed and then reopens it or
 * moves on. m_powers and m_offers run parallel to the grid rows and decide which objects a row may
 * name. A second, read-only column exists only while some row names an accepted object. OK checks
 * all rows again, and Rows() hands back the texts, with the full-precision values where the text
 * is unchanged.
 */
#include "dialogs/real_table_dlg.h"

#include "document/number_fields.h"
#include "document/token_string.h"

#include <kxkernel/dependency.h>
#include <kxkernel/kxkernel.h>
#include <kxkernel/formula.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>
#include <kxkernel/sda.h>

#include <QComboBox>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstddef>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <platform/message_box.h>

namespace {

// Item data of a row read from the object: its value in full and the text
// first shown for it.
constexpr int kExactRole = Qt::UserRole + 40;
constexpr int kShownRole = Qt::UserRole + 41;

// The editor of a row: a number typed, or an object chosen from the list.
class RealCellDelegate : public QStyledItemDelegate {
public:
    // setItemDelegate takes no ownership, so the dialog is made the parent and deletes the
    // delegate.
    explicit RealCellDelegate(CEditRealDlg *dlg) : QStyledItemDelegate(dlg), m_dlg(dlg) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override {
        if (index.column() != 0) return nullptr;
        // Both refusal and Escape in a drop-down cell go back to this text, so it is noted before
        // an editor can change anything.
        m_dlg->NoteEditStart(index.row(), index.data().toString());
        if (!m_dlg->RowOffersObjects(index.row())) {
            auto *edit = new QLineEdit(parent);
            // eventFilter receives only the editor, not the model index, so the row travels with
            // the widget.
            edit->setProperty("row", index.row());
            return edit;
        }
        auto *combo = new QComboBox(parent);
        combo->setProperty("row", index.row());
        combo->setEditable(true);
        // With the default policy, Return would add the typed text to the list as an item without
        // data, and setModelData would then find that item and store its empty data instead of the
        // text.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(4);
        // The list shows type and name, but the item data holds the name alone, which is what the
        // cell stores.
        for (const auto &[shown, name] : m_dlg->Candidates(index.row())) combo->addItem(shown, name);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        const QString text = index.data().toString();
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            edit->setText(text);
            return;
        }
        auto *combo = static_cast<QComboBox *>(editor);
        // The cell holds a bare name, so the search goes by item data and not by the longer text
        // shown in the list.
        const int at = combo->findData(text);
        if (at >= 0) combo->setCurrentIndex(at);
        else {
            // The first item added becomes current by itself. Clearing the index also clears the
            // edit text, so the cell's own text has to be set afterwards.
            combo->setCurrentIndex(-1);
            combo->setEditText(text);
        }
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            // A changed text raises itemChanged here, so the value column is brought up to date
            // before the check is queued.
            model->setData(index, edit->text());
            m_dlg->CheckEditedRow(index.row());
            return;
        }
        auto *combo = static_cast<QComboBox *>(editor);
        const QString text = combo->currentText();
        // A text equal to a list line is turned back into the object's name; anything else, such
        // as a typed 2.5, is stored as it stands.
        const int at = combo->findText(text);
        const QString stored = at >= 0 ? combo->itemData(at).toString() : text;
        model->setData(index, stored);
        m_dlg->CheckEditedRow(index.row());
    }
    // Up and Down end the edit and edit the row above or below, as in any
    // table; with the list dropped (or with Alt) they move in the list.
    bool eventFilter(QObject *object, QEvent *event) override {
        auto *combo = qobject_cast<QComboBox *>(object);
        auto *editor = combo ? static_cast<QWidget *>(combo) : qobject_cast<QLineEdit *>(object);
        if (editor && event->type() == QEvent::KeyPress && !(combo && combo->view()->isVisible())) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Escape in a drop-down cell puts back the text the edit began
            // with and checks it again.
            if (combo && key->key() == Qt::Key_Escape) {
                const int row = editor->property("row").toInt();
                // Drops any row asked for by an arrow key, so that the check started by
                // RestoreEditStart does not move the edit elsewhere.
                m_dlg->SetNextEditRow(-1);
                emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
                m_dlg->RestoreEditStart(row);
                return true;
            }
            if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                key->modifiers() == Qt::NoModifier) {
                // Has to come before commitData, which runs setModelData and so CheckEditedRow at
                // once, and that is where the row is consumed. Down in row 2 asks for row 3; Up in
                // row 0 asks for -1, which means no move.
                m_dlg->SetNextEditRow(editor->property("row").toInt() +
                                      (key->key() == Qt::Key_Down ? 1 : -1));
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    CEditRealDlg *m_dlg;
};

} // namespace

// Empty labels select the numbered table, whose rows can be inserted and deleted; with labels the
// set of rows is fixed. Rows beyond the end of the labels get an empty header.
CEditRealDlg::CEditRealDlg(kx_OBJ object, const QString &caption, const std::vector<RealRow> &rows,
                           const QStringList &labels, QWidget *parent)
    : QDialog(parent), m_object(object), m_numbered(labels.isEmpty()) {
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    m_grid = new QTableWidget(int(rows.size()), 1);
    m_grid->horizontalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget { background: rgb(255, 255, 224); }"));
    for (int i = 0; i < int(rows.size()); ++i) {
        auto *item = new QTableWidgetItem(rows[size_t(i)].text);
        // The value in full beside the text that shows it, for Rows().
        if (rows[size_t(i)].hasExact) {
            // A row read as 1/3 and shown as "0.333" carries both here. While its text still reads
            // "0.333", Rows() returns 1/3 and not the rounded number.
            item->setData(kExactRole, rows[size_t(i)].exact);
            item->setData(kShownRole, rows[size_t(i)].text);
        }
        m_grid->setItem(i, 0, item);
        if (!m_numbered) m_grid->setVerticalHeaderItem(i, new QTableWidgetItem(labels.value(i)));
    }
    Renumber();
    // Sizes m_offers to the rows before the delegate or a row check can read it; every row starts
    // with power 0.
    SetLengthPowers({});
    m_grid->setItemDelegate(new RealCellDelegate(this));
    // Connected after the rows are filled in. Changes in the value column are passed over, since
    // UpdateValueColumn itself makes them.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_updating && item->column() == 0) UpdateValueColumn(item->row());
    });
    for (int i = 0; i < m_grid->rowCount(); ++i) UpdateValueColumn(i);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    if (m_numbered) {
        m_insert = buttons->addButton(QStringLiteral("Insert"), QDialogButtonBox::ActionRole);
        m_delete = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::ActionRole);
        connect(m_insert, &QPushButton::clicked, this, &CEditRealDlg::InsertRow);
        connect(m_delete, &QPushButton::clicked, this, &CEditRealDlg::DeleteRow);
        connect(m_grid, &QTableWidget::currentCellChanged, this, &CEditRealDlg::EnableRowButtons);
        EnableRowButtons();
    }
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    // QDialog::accept is virtual, so this reaches the override below and its check of all rows.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *all = new QVBoxLayout(this);
    all->addWidget(m_grid);
    all->addWidget(buttons);
    FitVisibleRows();
}

void CEditRealDlg::SetMaximumRows(int rows) {
    // Zero stands for no limit, and a negative maximum is treated the same way.
    m_maxRows = std::max(rows, 0);
    FitVisibleRows();
    EnableRowButtons();
}

bool CEditRealDlg::BelowMaximum() const { return m_maxRows <= 0 || m_grid->rowCount() < m_maxRows; }

void CEditRealDlg::FitVisibleRows() {
    // Labelled rows: all of them, up to 10; numbered rows: the maximum when
    // it is below 10, else 10 (more rows scroll).
    int shown = 10;
    if (!m_numbered)
        shown = std::clamp(m_grid->rowCount(), 1, 10);
    else if (m_maxRows >= 1 && m_maxRows <= 9)
        shown = m_maxRows;
    // A numbered table with a maximum of 4 is 4 rows high, one with a maximum of 12 is 10 high,
    // and 15 labelled rows also give 10. The horizontal header is hidden, so only rows and frame
    // count.
    m_grid->setFixedHeight(shown * m_grid->verticalHeader()->defaultSectionSize() + 2 * m_grid->frameWidth());
    resize(300, sizeHint().height());
}

// Rows past the end of the list count as power 0: {1} over three rows gives 1, 0, 0. m_offers is
// computed here from the object's model data and kept, so drop-down or plain edit is settled
// before an edit begins.
void CEditRealDlg::SetLengthPowers(std::vector<int> powers) {
    m_powers = std::move(powers);
    m_offers.assign(size_t(m_grid->rowCount()), false);
    for (int i = 0; i < m_grid->rowCount(); ++i)
        m_offers[size_t(i)] =
            HasRealOfLengthPower(m_object, i < int(m_powers.size()) ? m_powers[size_t(i)] : 0) != 0;
    // Whether a row names an object depends on its power: a table opened
    // on a row that already names a length-valued object shows the value
    // column from the start.
    for (int i = 0; i < m_grid->rowCount(); ++i) UpdateValueColumn(i);
}

// The format applies to the values of named objects and to the number put into an inserted row;
// texts already in the first column are not rewritten.
void CEditRealDlg::SetValueFormat(const QString &format) {
    m_valueFormat = format;
    if (ValueColumnShown())
        for (int i = 0; i < m_grid->rowCount(); ++i) UpdateValueColumn(i);
}

bool CEditRealDlg::RowOffersObjects(int row) const {
    return row >= 0 && row < int(m_offers.size()) && m_offers[size_t(row)];
}

// The item's editable flag is the only record of the lock, so the lock moves with its row when
// rows above are inserted or deleted.
void CEditRealDlg::LockRow(int row) {
    if (QTableWidgetItem *item = m_grid->item(row, 0)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    EnableRowButtons();
}

bool CEditRealDlg::RowLocked(int row) const {
    const QTableWidgetItem *item = row >= 0 ? m_grid->item(row, 0) : nullptr;
    return item && !(item->flags() & Qt::ItemIsEditable);
}

void CEditRealDlg::Renumber() {
    if (!m_numbered) return;
    for (int i = 0; i < m_grid->rowCount(); ++i)
        m_grid->setVerticalHeaderItem(i, new QTableWidgetItem(QString::number(i + 1)));
}

// The grid, m_powers and m_offers must all grow at the same index, or later rows would be checked
// against a neighbour's power. With no current cell the new row goes to the top.
void CEditRealDlg::InsertRow() {
    // A new row before the current one, halfway between its neighbours (0
    // before the first row).
    const int at = std::clamp(m_grid->currentRow(), 0, m_grid->rowCount());
    // Nothing goes before a locked first row, and nothing past the maximum.
    if ((at == 0 && RowLocked(0)) || !BelowMaximum()) return;
    double value = 0.0;
    if (at > 0 && at < m_grid->rowCount()) {
        double before = 0.0, after = 0.0;
        // A neighbour that names an object counts with the object's value, and one that cannot be
        // read counts as 0. Between 2 and 4 the new row gets 3.
        RowValue(at - 1, before);
        RowValue(at, after);
        value = (before + after) / 2.0;
    }
    CTokenString text;
    text.Format(m_valueFormat.toLatin1().constData(), value);
    // Until m_powers and m_offers have their new entries they are out of step with the grid, so
    // itemChanged must not start a row check meanwhile.
    m_updating = true;
    m_grid->insertRow(at);
    m_grid->setItem(at, 0, new QTableWidgetItem(text.Text()));
    m_updating = false;
    // An empty list already means power 0 for all rows and stays empty. Otherwise the first row's
    // power is copied in: {1, 2, 3} with a row inserted at 2 becomes {1, 2, 1, 3}.
    if (!m_powers.empty())
        m_powers.insert(m_powers.begin() + std::min<std::ptrdiff_t>(at, std::ptrdiff_t(m_powers.size())),
                        m_powers.front());
    // A new row offers what the first row offers.
    m_offers.insert(m_offers.begin() + std::min<std::ptrdiff_t>(at, std::ptrdiff_t(m_offers.size())),
                    !m_offers.empty() && m_offers.front());
    Renumber();
    // Runs only now because it checks rows through m_powers and m_offers, which have to match the
    // grid again.
    UpdateValueColumn(at);
    m_grid->setCurrentCell(at, 0);
    EnableRowButtons();
}

void CEditRealDlg::DeleteRow() {
    // The table never loses its last row.
    // A locked row stays.
    const int at = m_grid->currentRow();
    if (at < 0 || m_grid->rowCount() <= 1 || RowLocked(at)) return;
    m_grid->removeRow(at);
    // Both lists lose the same index as the grid, so the rows below keep their own power and
    // offer.
    if (at < int(m_powers.size())) m_powers.erase(m_powers.begin() + at);
    if (at < int(m_offers.size())) m_offers.erase(m_offers.begin() + at);
    Renumber();
    // The row that moved up becomes current, or the new last row: deleting index 2 of three rows
    // leads to index 1.
    const int next = std::min(at, m_grid->rowCount() - 1);
    // Needed even though this row's text did not change: the deleted row may have been the last
    // one naming an object, and then the value column goes away.
    UpdateValueColumn(next);
    m_grid->setCurrentCell(next, 0);
    EnableRowButtons();
}

void CEditRealDlg::CheckEditedRow(int row) {
    // An edit that ends towards OK (which checks every row) or Cancel
    // (which checks nothing) is left to them.
    const int next = m_nextEditRow;
    // Cleared before the early return below, so that a row asked for in this edit cannot steer a
    // later one.
    m_nextEditRow = -1;
    QWidget *to = QApplication::focusWidget();
    if (to && (to == m_ok || to == m_cancel)) return;
    // Checked once the editor has closed: a refusal is told and the same
    // cell is edited again; an accepted text moves on to the row asked for.
    QTimer::singleShot(0, this, [this, row, next] {
        // Other events may have run before the timer fires, so the dialog may have closed or the
        // row may have been deleted.
        if (!isVisible() || row >= m_grid->rowCount() || !m_grid->item(row, 0)) return;
        const QString refusal = CheckRow(row, m_grid->item(row, 0)->text().trimmed());
        if (refusal.isEmpty()) {
            // A step above the first row or below the last falls outside this range and simply
            // ends the edit.
            if (next >= 0 && next < m_grid->rowCount() && m_grid->item(next, 0)) {
                m_grid->setCurrentCell(next, 0);
                m_grid->editItem(m_grid->item(next, 0));
            }
            return;
        }
        platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
        // A drop-down cell opens again on the text it had when the edit
        // began; a number cell on the text as typed.
        if (RowOffersObjects(row) && row == m_editStartRow) m_grid->item(row, 0)->setText(m_editStartText);
        m_grid->setCurrentCell(row, 0);
        // Opening the editor again passes through createEditor, which notes the present cell text
        // as the new start text.
        m_grid->editItem(m_grid->item(row, 0));
    });
}

// There is one slot for the whole table, holding the latest edit; the row is kept with it so that
// users of the text can tell whether it belongs to their row.
void CEditRealDlg::NoteEditStart(int row, const QString &text) {
    m_editStartRow = row;
    m_editStartText = text;
}

void CEditRealDlg::RestoreEditStart(int row) {
    if (row != m_editStartRow || row < 0 || row >= m_grid->rowCount() || !m_grid->item(row, 0)) return;
    // The restored text goes through the check as well, since the dialog may have been opened on a
    // text that is refused.
    m_grid->item(row, 0)->setText(m_editStartText);
    CheckEditedRow(row);
}

int CEditRealDlg::RowPower(int row) const {
    return row >= 0 && row < int(m_powers.size()) ? m_powers[size_t(row)] : 0;
}

// An empty result means the text is accepted; otherwise it is the message to show. Row edits, OK
// and the value column all use this one test.
QString CEditRealDlg::CheckRow(int row, const QString &text) const {
    return CheckRealRow(m_object, text, RowPower(row), RowOffersObjects(row));
}

// A text that parses as a number is never taken for a name, even if an object bears it.
bool CEditRealDlg::RowRefersToObject(int row) const {
    const QString text = m_grid->item(row, 0) ? m_grid->item(row, 0)->text().trimmed() : QString();
    double v = 0.0;
    return !ParseStrictReal(text, v) && CheckRow(row, text).isEmpty();
}

void CEditRealDlg::EnableRowButtons() {
    const int row = m_grid->currentRow();
    // The buttons exist only in a numbered table, hence the null tests. The conditions follow the
    // refusals in InsertRow and DeleteRow, so they are evaluated again after each change of rows,
    // locks, maximum or current cell.
    if (m_delete) m_delete->setEnabled(m_grid->rowCount() > 1 && !RowLocked(row));
    if (m_insert) m_insert->setEnabled(!(row <= 0 && RowLocked(0)) && BelowMaximum());
}

// Reads the row as a number first and as an object name second. The name is looked up in the whole
// model, without regard to the row's power. On failure the value is 0, whatever the attempts left
// in it.
bool CEditRealDlg::RowValue(int row, double &value) const {
    value = 0.0;
    const QString text = m_grid->item(row, 0) ? m_grid->item(row, 0)->text().trimmed() : QString();
    if (ParseStrictReal(text, value)) return true;
    kx_OBJ named =
        m_object ? kx_GetObjectFromName(kx_GetObjectModel(m_object), text.toLatin1().constData()) : nullptr;
    if (named && kx_GetRealValue(named, &value)) return true;
    value = 0.0;
    return false;
}

std::vector<RealRow> CEditRealDlg::Rows() const {
    std::vector<RealRow> rows;
    for (int i = 0; i < m_grid->rowCount(); ++i) {
        RealRow r;
        const QTableWidgetItem *item = m_grid->item(i, 0);
        r.text = item ? item->text().trimmed() : QString();
        double v = 0.0;
        r.constant = ParseStrictReal(r.text, v);
        // A row left as it was shown keeps the value it was read with.
        if (item && item->data(kExactRole).isValid() && item->data(kShownRole).toString().trimmed() == r.text) {
            // Only the text is compared, so a row that was changed and then typed back to its
            // first text gets its full value again.
            r.hasExact = true;
            r.exact = item->data(kExactRole).toDouble();
        }
        rows.push_back(r);
    }
    return rows;
}

void CEditRealDlg::accept() {
    // Every row is checked, including those never edited and the one whose own check was skipped
    // because the focus went to OK. The first refused row is opened for editing and the dialog
    // stays.
    const auto rows = Rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QString refusal = CheckRow(i, rows[size_t(i)].text);
        if (!refusal.isEmpty()) {
            platform::MessageBox(refusal, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING, this);
            m_grid->setCurrentCell(i, 0);
            m_grid->editItem(m_grid->item(i, 0));
            return;
        }
    }
    QDialog::accept();
}

// Each pair is the line shown in the list and the name stored in the cell. An object without a
// name gives an empty name.
std::vector<std::pair<QString, QString>> CEditRealDlg::Candidates(int row) const {
    std::vector<std::pair<QString, QString>> out;
    for (kx_OBJ o : RealObjectsOfLengthPower(m_object, RowPower(row))) {
        const QString name = QString::fromLatin1(kx_GetObjectName(o) ? kx_GetObjectName(o) : "");
        out.emplace_back(QString::fromLatin1(kx_GetTypeName(kx_GetObjectType(o))) + QLatin1Char(' ') + name, name);
    }
    return out;
}

// The grid's column count is the only record of this state, so there is no flag to keep in step
// with it.
bool CEditRealDlg::ValueColumnShown() const { return m_grid->columnCount() == 2; }

QString CEditRealDlg::ValueText(int row) const {
    const QString text = m_grid->item(row, 0) ? m_grid->item(row, 0)->text().trimmed() : QString();
    double v = 0.0;
    // A number is repeated exactly as typed; the format is used only for the value of a named
    // object. A name that gives no real value leaves the cell empty.
    if (ParseStrictReal(text, v)) return text;
    kx_OBJ named = kx_GetObjectFromName(kx_GetObjectModel(m_object), text.toLatin1().constData());
    if (!named || !kx_GetRealValue(named, &v)) return {};
    CTokenString out;
    out.Format(m_valueFormat.toLatin1().constData(), v);
    return out.Text();
}

void CEditRealDlg::AddValueColumn() {
    m_grid->setColumnCount(2);
    for (int i = 0; i < m_grid->rowCount(); ++i) SetValueCell(i);
}

void CEditRealDlg::SetValueCell(int row) {
    QTableWidgetItem *cell = m_grid->item(row, 1);
    // Cells are made on demand, because a row inserted while the column is shown has none yet, and
    // dropping the column deletes those it had.
    if (!cell) {
        cell = new QTableWidgetItem;
        cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        cell->setBackground(QColor(192, 192, 192));
        m_grid->setItem(row, 1, cell);
    }
    cell->setText(ValueText(row));
}

// Adds, drops or refreshes the value column after a change in one row. With rows "1", "D1" and
// "3", where D1 is accepted, the column is shown; changing "D1" to "2" leaves only numbers and
// removes it.
void CEditRealDlg::UpdateValueColumn(int row) {
    if (row < 0 || row >= m_grid->rowCount()) return;
    m_updating = true;
    // A row refers to an object only when it names one it may: a refused
    // text counts as a number.
    const auto isNumber = [this](int r) { return !RowRefersToObject(r); };
    if (isNumber(row)) {
        // The other rows matter only when this one is a number: the column must stay while any of
        // them still names an object.
        bool all = true;
        for (int i = 0; i < m_grid->rowCount() && all; ++i) all = isNumber(i);
        if (ValueColumnShown() && all) m_grid->setColumnCount(1);
    } else if (!ValueColumnShown()) {
        AddValueColumn();
    }
    if (ValueColumnShown()) SetValueCell(row);
    // The flag is lowered here whatever it was on entry, so a caller that raises it itself, as
    // InsertRow does, has to be finished with it before calling.
    m_updating = false;
}
