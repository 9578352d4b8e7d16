/*
 * Edits a whole model text in a modal dialog with search and replacement, using the public fields
 * as input and output. exec() loads the fields into the controls, runs the dialog, then takes back
 * the two search strings on either outcome and the text on OK. Both search directions share
 * m_searchPos, the index of the last match, which also moves when the text box gains the focus.
 * accept() lets through only a press of the OK button, which it recognises by m_okPressed; any
 * other request to accept becomes a search or nothing.
 */
#include "dialogs/model_file_dlg.h"

#include <platform/message_box.h>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The box's text as the user left it. The document's plain text would turn
// every no-break space into a blank, which would change the byte 0xA0 of a
// remark (the second byte of a UTF-8 "\xC3\xA0", for one); only the
// paragraph and line separators become line ends.
QString TextOf(const QPlainTextEdit *box) {
    QString text = box->document()->toRawText();
    // One character replaces one character, so an index into the result is also a position in the
    // document. FindText() depends on this when it turns a match into a cursor.
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
    return text;
}

} // namespace

CModelEditDlg::CModelEditDlg(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ModelEditDlg"));
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("ModelText"));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->installEventFilter(this);
    m_report = new QLabel;
    m_report->setObjectName(QStringLiteral("ReaderReport"));
    m_report->setWordWrap(true);
    m_report->setVisible(false);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("SearchText"));
    m_search->installEventFilter(this);
    m_replace = new QLineEdit;
    m_replace->setObjectName(QStringLiteral("ReplacementText"));
    auto *up = new QPushButton(QStringLiteral("Search &Up"));
    auto *down = new QPushButton(QStringLiteral("Search &Down"));
    m_replaceButton = new QPushButton(QStringLiteral("&Replace"));
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("OkButton"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    // Only the OK button accepts: Enter elsewhere is no OK.
    for (QPushButton *b : {up, down, m_replaceButton, m_ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(up, &QPushButton::clicked, this, &CModelEditDlg::OnSearchUp);
    connect(down, &QPushButton::clicked, this, &CModelEditDlg::OnSearchDown);
    connect(m_replaceButton, &QPushButton::clicked, this, &CModelEditDlg::OnReplace);
    // The flag must be set before accept() runs; without it accept() takes the call for an Enter
    // key and leaves the dialog open.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_okPressed = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("Search text:")));
    row1->addWidget(m_search, 1);
    row1->addWidget(up);
    row1->addWidget(down);
    auto *row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("Replacement:")));
    row2->addWidget(m_replace, 1);
    row2->addWidget(m_replaceButton);
    row2->addStretch();
    row2->addWidget(m_ok);
    row2->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_report);
    layout->addWidget(m_text, 1);
    layout->addLayout(row1);
    layout->addLayout(row2);
    resize(800, 600);
}

int CModelEditDlg::exec() {
    // The fields into the controls.
    QString caption = QStringLiteral("Editing Model File: ") + m_title + QStringLiteral(".VZ2");
    if (m_readOnly) caption += QStringLiteral(" (READ ONLY)");
    setWindowTitle(caption);
    // m_searchPos is not reset here, so a search goes on from the position the caller left in it;
    // -1 means no match yet.
    m_text->setPlainText(m_modelText);
    m_search->setText(m_searchText);
    m_replace->setText(m_replacementText);
    m_report->setText(m_refusal);
    m_report->setVisible(!m_refusal.isEmpty());
    m_text->setReadOnly(m_readOnly != 0);
    m_ok->setEnabled(!m_readOnly);
    // A text cursor can still insert into a read-only box, so Replace has to be disabled as well
    // as OK.
    m_replaceButton->setEnabled(!m_readOnly);
    m_text->setFocus();
    m_okPressed = false;
    const int rc = QDialog::exec();
    m_searchText = m_search->text();
    m_replacementText = m_replace->text();
    if (rc == QDialog::Accepted) m_modelText = TextOf(m_text);
    return rc;
}

void CModelEditDlg::accept() {
    // Only the OK button closes the dialog with OK.
    if (!m_okPressed) {
        OnOK();
        return;
    }
    m_okPressed = false;
    QDialog::accept();
}

void CModelEditDlg::OnOK() {
    if (focusWidget() == m_search) OnSearchDown();
}

bool CModelEditDlg::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            OnSearchDown();
            // Returning true swallows the key, so the dialog never sees this Enter and the search
            // runs once.
            return true;
        }
    }
    if (watched == m_text && event->type() == QEvent::FocusIn) {
        // The end of the text box's selection becomes the search position.
        const int end = m_text->textCursor().selectionEnd();
        // A caret at the very start gives 0 and leaves the former position alone.
        if (end > 0) m_searchPos = end;
    }
    return QDialog::eventFilter(watched, event);
}

void CModelEditDlg::OnSearchUp() {
    m_searchText = m_search->text();
    FindText(-1);
}

void CModelEditDlg::OnSearchDown() {
    m_searchText = m_search->text();
    FindText(+1);
}

// Starts one character past the last match: after a match at 12 a search down begins at 13 and one
// up at 11, so the same match returns only after wrapping. An empty text or search string just
// beeps and returns 0.
int CModelEditDlg::FindText(int direction) {
    const QString text = TextOf(m_text);
    if (text.isEmpty() || m_searchText.isEmpty()) {
        platform::Beep(platform::MB_ICONWARNING);
        return 0;
    }
    // Before any match the search starts at the caret's line number taken
    // as a character index.
    int start = m_searchPos >= 0 ? m_searchPos + direction : m_text->textCursor().blockNumber();
    int q = -1;
    if (direction > 0) {
        q = text.indexOf(m_searchText, std::max(start, 0), Qt::CaseSensitive);
        // The second try covers the whole text, so a sole match is found again and not reported as
        // missing.
        if (q < 0) q = text.indexOf(m_searchText, 0, Qt::CaseSensitive);
    } else {
        // After a match at 0 a search up gets -1 here, which skips this try and goes straight to
        // the one from the end of the text.
        if (start >= 0) q = text.lastIndexOf(m_searchText, start, Qt::CaseSensitive);
        if (q < 0) q = text.lastIndexOf(m_searchText, -1, Qt::CaseSensitive);
    }
    if (q < 0) {
        platform::Beep(platform::MB_ICONWARNING);
        platform::MessageBox(QStringLiteral("Not found"), {}, platform::MB_ICONWARNING, this);
        return 0;
    }
    QTextCursor c(m_text->document());
    // Anchor at the start and caret at the end select the match, which is what OnReplace() then
    // replaces.
    c.setPosition(q);
    c.setPosition(q + int(m_searchText.size()), QTextCursor::KeepAnchor);
    m_text->setTextCursor(c);
    // The line of the match stands 10 lines below the first visible line.
    const int line = m_text->document()->findBlock(q).blockNumber();
    // The scroll bar of this box counts lines, and without wrapping one block is one line, so a
    // block number can be used as a scroll value.
    m_text->verticalScrollBar()->setValue(std::max(0, line - 10));
    m_text->ensureCursorVisible();
    m_searchPos = q;
    return 1;
}

void CModelEditDlg::OnReplace() {
    m_replacementText = m_replace->text();
    // insertText() replaces the selection; with nothing selected it inserts at the caret.
    m_text->textCursor().insertText(m_replacementText);
    m_modelText = TextOf(m_text);
}
