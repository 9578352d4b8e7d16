/*
 * Carries one run of copying objects onto new supports, from the current selection to the report
 * at the end. exec() fills the controls from the selection and the public fields, and accept()
 * reads them back, finds the new supports again by their names and hands the work to CreateCopies.
 * The lists hold text, not object handles, so the name within a line is what ties it to the model.
 * The command handler sets two of the public fields from the document before exec() and stores
 * them again after OK.
 */
#include "dialogs/create_copies_dlg.h"

#include "commands/command_table.h"
#include "document/create_copies.h"
#include "document/vzf_doc.h"

#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <platform/message_box.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The object a list line names: the text after its first blank, or the
// whole line for a system object.
kx_OBJ LineObject(kx_MODEL model, const QString &line) {
    // The cut is at the first blank, so "Point p1" gives "p1", and a blank further on stays part
    // of the name.
    const int blank = line.indexOf(QLatin1Char(' '));
    const QString name = blank < 0 ? line : line.mid(blank + 1);
    return kx_GetObjectFromName(model, name.toLatin1().constData());
}

} // namespace

CCreateCopiesDlg::CCreateCopiesDlg(CVzfDoc *doc, QWidget *parent) : QDialog(parent), m_pDoc(doc) {
    setWindowTitle(QStringLiteral("Create Copies"));
    m_pattern = new QLineEdit;
    m_pattern->setReadOnly(true);
    m_patternSupports = new QListWidget;
    m_newSupports = new QListWidget;
    auto *remove = new QPushButton(QStringLiteral("Remove"));
    m_take = new QCheckBox(QStringLiteral("Take color, visibility, orientation from new support"));
    m_specify = new QCheckBox(QStringLiteral("Specify names"));
    m_base = new QLineEdit;
    m_base->setMaxLength(15);
    m_start = new QLineEdit;
    // The range ends at the largest int because accept() reads the text as unsigned and passes it
    // on as int.
    m_start->setValidator(new QIntValidator(0, 2147483647, m_start));
    auto *lists = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Pattern Object")));
    left->addWidget(m_pattern);
    left->addWidget(new QLabel(QStringLiteral("Pattern object support to replace")));
    left->addWidget(m_patternSupports);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("New supports")));
    right->addWidget(m_newSupports);
    right->addWidget(remove);
    lists->addLayout(left);
    lists->addLayout(right);
    auto *names = new QFormLayout;
    names->addRow(m_specify);
    names->addRow(QStringLiteral("Base name"), m_base);
    names->addRow(QStringLiteral("Starting index"), m_start);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CCreateCopiesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &CCreateCopiesDlg::OnRemove);
    // It is clicked, not toggled, that is connected: setChecked() in exec() does not emit clicked,
    // so filling the dialog does not run OnSpecifyNames and overwrite the base name and index.
    connect(m_specify, &QCheckBox::clicked, this, &CCreateCopiesDlg::OnSpecifyNames);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(m_take);
    layout->addLayout(names);
    layout->addWidget(buttons);
}

// Each run starts from the selection as it is now. Without a document, or with nothing selected,
// there is no pattern and both lists stay empty.
int CCreateCopiesDlg::exec() {
    const int n = m_pDoc ? m_pDoc->GetCurrentSelectionSetSize() : 0;
    m_hPattern = n ? m_pDoc->GetSelectedObject(0) : nullptr;
    m_pattern->setText(m_hPattern ? CVzfDoc::ObjectTypeAndName(m_hPattern) : QString());
    m_patternSupports->clear();
    // Supports are added in index order and none is skipped, because accept() passes the chosen
    // row on as the support's index.
    for (int i = 0; m_hPattern && i < kx_NSupports(m_hPattern); ++i) {
        kx_OBJ s = nullptr;
        kx_GetObjectSup(m_hPattern, i, &s);
        m_patternSupports->addItem(CVzfDoc::ObjectTypeAndName(s));
    }
    // A curve's first support is its relabel: the row after it is offered.
    m_patternSupports->setCurrentRow(CopiedSupportLetter(m_hPattern, 0) == 'v' && m_patternSupports->count() > 1 ? 1 : 0);
    m_newSupports->clear();
    // Starts at 1 because selected object 0 is the pattern.
    for (int i = 1; i < n; ++i) m_newSupports->addItem(CVzfDoc::ObjectTypeAndName(m_pDoc->GetSelectedObject(i)));
    m_take->setChecked(m_bTakeDisplay);
    m_specify->setChecked(m_bSpecifyNames);
    m_base->setText(m_strBaseName);
    m_start->setText(QString::number(m_nStartIndex));
    m_base->setEnabled(m_bSpecifyNames);
    m_start->setEnabled(m_bSpecifyNames);
    return QDialog::exec();
}

// Switching names off puts back "*" and 2, the starting values of the class fields. accept()
// passes the base name on without the check box, so this text is what tells CreateCopies that no
// names were given.
void CCreateCopiesDlg::OnSpecifyNames() {
    m_bSpecifyNames = m_specify->isChecked();
    if (!m_bSpecifyNames) {
        m_base->setText(QStringLiteral("*"));
        m_start->setText(QStringLiteral("2"));
    }
    m_base->setEnabled(m_bSpecifyNames);
    m_start->setEnabled(m_bSpecifyNames);
}

// takeItem() gives up ownership, so the item has to be deleted here. With no current row it
// returns null and the delete does nothing.
void CCreateCopiesDlg::OnRemove() { delete m_newSupports->takeItem(m_newSupports->currentRow()); }

void CCreateCopiesDlg::accept() {
    bool ok = false;
    // Empty text gets past the validator, which counts it as unfinished, but fails here and keeps
    // the dialog open.
    const unsigned start = m_start->text().toUInt(&ok);
    if (!ok) {
        platform::MessageBox(QStringLiteral("Please enter an integer."), {}, platform::MB_ICONWARNING, this);
        m_start->setFocus();
        return;
    }
    // The fields are set before the copies are tried, so after a refusal they already hold what
    // the user entered.
    m_bTakeDisplay = m_take->isChecked();
    m_bSpecifyNames = m_specify->isChecked();
    m_strBaseName = m_base->text();
    m_nStartIndex = start;
    std::vector<kx_OBJ> supports;
    for (int i = 0; i < m_newSupports->count(); ++i)
        supports.push_back(LineObject(m_pDoc->Model(), m_newSupports->item(i)->text()));
    // With no row chosen currentRow() is -1, and max turns that into support 0.
    const CreateCopiesOutcome out = CreateCopies(*m_pDoc, m_hPattern, std::max(0, m_patternSupports->currentRow()),
                                                 supports, m_strBaseName, int(m_nStartIndex), m_bTakeDisplay);
    // A refusal leaves the dialog open with its entries, so the user can change them and press OK
    // again.
    if (!out.refusal.isEmpty()) {
        platform::MessageBox(out.refusal, {}, platform::MB_OK, this);
        return;
    }
    platform::MessageBox(out.report, {}, platform::MB_OK, this);
    QDialog::accept();
}

void BindCreateCopiesCommand(CommandTable &table, std::function<CVzfDoc *()> activeDocument, QWidget *parent) {
    table.Bind(QStringLiteral("Create/Copies"), [activeDocument, parent](CommandCall &call) {
        // A document named by the call goes before the active one.
        CVzfDoc *doc = call.doc ? call.doc : activeDocument();
        if (!doc) return call.Fail(kCommandNeedsModel);
        if (!CanCreateCopies(*doc)) return;
        CCreateCopiesDlg dlg(doc, parent);
        // The base name and starting index are not remembered: each new dialog begins with "*" and
        // 2.
        dlg.m_bSpecifyNames = doc->CopiesSpecifyNames();
        dlg.m_bTakeDisplay = doc->CopiesTakeDisplay();
        if (dlg.exec() == QDialog::Accepted) doc->SetCopiesChoices(dlg.m_bSpecifyNames, dlg.m_bTakeDisplay);
    });
}
