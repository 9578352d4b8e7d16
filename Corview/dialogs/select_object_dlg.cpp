/*
 * Shows the objects under a click as lines of text and turns the chosen line back into an object.
 * exec() rebuilds the list from m_candidates, places the window by Placement() and blocks;
 * accept() copies the current line into m_choice, from which CandidateOfLine() finds the object by
 * name. Line i of the list belongs to m_candidates[i], and the handlers set up by FollowDocument()
 * keep the two in step while the document changes. done() hides the window, so that one dialog can
 * serve many clicks.
 */
#include "dialogs/select_object_dlg.h"

#include <kxkernel/access.h>
#include <kxkernel/entity_types.h>
#include <kxkernel/object.h>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

CSelectObjectDlg::CSelectObjectDlg(int x, int y, QWidget *parent) : QDialog(parent), m_x(x), m_y(y) {
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(180, 90);
    layout->addWidget(m_list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSelectObjectDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click on a line works as OK.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

// QRect::right() and bottom() are the last pixels inside, hence the + 1. On a screen 1920 wide, a
// dialog 200 wide with listRight 190 goes to left 310 for x = 500; for x = 1915 it would start at
// 1725 and end at 1925, so it moves back to 1720. If there is no room below, the dialog goes above
// the click with the same gap of 5.
QPoint CSelectObjectDlg::Placement(int x, int y, QSize dialog, int listRight, const QRect &screen) {
    int left = x - listRight;
    if (left + dialog.width() > screen.right() + 1) left = screen.right() + 1 - dialog.width();
    if (left < 0) left = 0;
    int top = y + 5;
    if (top + dialog.height() > screen.bottom() + 1) top = y - 5 - dialog.height();
    return QPoint(left, top);
}

// Names are compared exactly, and the first candidate that matches wins. A line with fewer than
// two words, such as the empty choice left when no line was current, gives null.
kx_OBJ CSelectObjectDlg::CandidateOfLine(const HandleList &candidates, const QString &line) {
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2) return nullptr;
    for (kx_OBJ o : candidates) {
        const char *n = kx_GetObjectName(o);
        if (n && words[1] == QLatin1String(n)) return o;
    }
    return nullptr;
}

void CSelectObjectDlg::FollowDocument(CVzfDoc *doc) {
    if (!doc) return;
    auto lineOf = [](kx_OBJ o) {
        const char *type = kx_GetTypeName(kx_GetObjectType(o));
        const char *name = kx_GetObjectName(o);
        return QString::fromLatin1(type ? type : "") + QLatin1Char(' ') + QString::fromLatin1(name ? name : "");
    };
    // The lines are the candidates', in the same order.
    connect(doc, &CVzfDoc::objectDestroyed, this, [this](void *object) {
        // Goes backward so that an erase does not shift the entries still to be checked.
        for (size_t i = m_candidates.size(); i-- > 0;)
            if (m_candidates[i] == object) {
                m_candidates.erase(m_candidates.begin() + std::ptrdiff_t(i));
                // takeItem() hands the item over to the caller, so it is deleted here.
                delete m_list->takeItem(int(i));
            }
    });
    // A replacing object may take its name only after the replacement is
    // told: its line is written once the change is over.
    connect(doc, &CVzfDoc::objectReplaced, this, [this, lineOf](void *oldObject, void *newObject) {
        bool found = false;
        for (size_t i = 0; i < m_candidates.size(); ++i)
            if (m_candidates[i] == oldObject) {
                m_candidates[i] = static_cast<kx_OBJ>(newObject);
                found = true;
            }
        if (!found) return;
        // With the dialog as context, the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, this, [this, lineOf] {
            for (size_t i = 0; i < m_candidates.size(); ++i)
                if (QListWidgetItem *item = m_list->item(int(i))) item->setText(lineOf(m_candidates[i]));
        });
    });
    connect(doc, &CVzfDoc::aboutToReplaceModel, this, [this] {
        m_candidates.clear();
        m_list->clear();
    });
}

int CSelectObjectDlg::exec() {
    if (m_candidates.empty()) {
        kx_Assert("m_Objects.count > 0", "seldlg", __LINE__);
        return QDialog::Rejected;
    }
    m_choice.clear();
    m_list->clear();
    for (kx_OBJ o : m_candidates) {
        const char *type = kx_GetTypeName(kx_GetObjectType(o));
        const char *name = kx_GetObjectName(o);
        m_list->addItem(QString::fromLatin1(type ? type : "") + QLatin1Char(' ') + QString::fromLatin1(name ? name : ""));
    }
    m_list->setCurrentRow(0);
    setWindowTitle(m_caption);
    adjustSize();
    // A dialog that was never shown has not laid out its children yet: lay
    // them out for its size now, so that the list's place is the one it will
    // show with, the first time as every later time.
    if (layout()) layout()->setGeometry(QRect(QPoint(0, 0), size()));
    QScreen *screen = QGuiApplication::screenAt(QPoint(m_x, m_y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1200);
    const int listRight = m_list->geometry().right() + 1;
    move(Placement(m_x, m_y, size(), listRight, area));
    return QDialog::exec();
}

void CSelectObjectDlg::done(int r) {
    // A slot of accepted() or rejected() may delete the dialog; the guard turns null then, and
    // finished() is not emitted on a dead object.
    QPointer<CSelectObjectDlg> guard(this);
    setResult(r);
    hide(); // ends exec()
    if (!guard) return;
    if (r == QDialog::Accepted)
        emit accepted();
    else if (r == QDialog::Rejected)
        emit rejected();
    if (guard) emit finished(r);
}

void CSelectObjectDlg::accept() {
    QListWidgetItem *item = m_list->currentItem();
    m_choice = item ? item->text() : QString();
    QDialog::accept();
}
