/*
 * Lists the objects in error, shows the message and details of the current line, and lets the user
 * select the object or save the list as text. FillErrorList rebuilds the lines from the model and
 * keeps each object's pointer with its line; OnErrorListSelChange then derives the two texts from
 * the line itself. Document changes arrive through OnUpdate, which either repaints, removes single
 * lines or rebuilds the list, and closes the window once a rebuild finds no errors.
 */
#include "views/error_view.h"

#include "document/atomic_file.h"
#include "document/error_list.h"
#include "document/error_texts.h"
#include "document/vzf_doc.h"
#include "views/report_view.h"

#include <kxkernel/analysis.h>
#include <kxkernel/object.h>
#include <kxkernel/strutil.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CErrorView::CErrorView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ErrorView"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(9);
    setFont(font);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("ErrorList"));
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("ErrorMessage"));
    m_message->setWordWrap(true);
    m_details = new QLabel;
    m_details->setObjectName(QStringLiteral("ErrorDetails"));
    m_details->setWordWrap(true);
    m_showAllBox = new QCheckBox(QStringLiteral("Show 284's"));
    m_showAllBox->setObjectName(QStringLiteral("ShowAll"));
    m_select = new QPushButton(QStringLiteral("Select Object"));
    m_select->setObjectName(QStringLiteral("SelectObject"));
    m_select->setDefault(true);
    m_save = new QPushButton(QStringLiteral("Save Text File"));
    m_save->setObjectName(QStringLiteral("SaveTextFile"));
    connect(m_list, &QListWidget::currentRowChanged, this, &CErrorView::OnErrorListSelChange);
    connect(m_select, &QPushButton::clicked, this, &CErrorView::OnSelectObject);
    // The clicked signal comes from the user only, so the setChecked in OnShowAll does not call
    // the slot again.
    connect(m_showAllBox, &QCheckBox::clicked, this, &CErrorView::OnShowAll);
    connect(m_save, &QPushButton::clicked, this, [this] { OnSaveTextFile(); });

    auto *messageBox = new QGroupBox(QStringLiteral("Error Message"));
    (new QVBoxLayout(messageBox))->addWidget(m_message);
    auto *detailsBox = new QGroupBox(QStringLiteral("Details"));
    (new QVBoxLayout(detailsBox))->addWidget(m_details);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_showAllBox);
    buttons->addStretch();
    buttons->addWidget(m_select);
    buttons->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Entity     Name          Error Code")));
    layout->addWidget(m_list, 1);
    layout->addWidget(messageBox);
    layout->addWidget(detailsBox);
    layout->addLayout(buttons);
}

// The document may be gone before the view, so it is checked before the view takes itself off the
// document's list.
CErrorView::~CErrorView() {
    if (DocumentAlive(GetDocument())) GetDocument()->RemoveView(this);
}

void CErrorView::OnInitialUpdate() {
    // Hint 0 fills the list without closing the view when there are no errors, since closing asks
    // for a positive hint.
    OnUpdate(nullptr, 0, nullptr);
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    OnErrorListSelChange();
}

// Signals of the list are blocked until the function returns, so clearing and filling do not run
// the selection handler for each intermediate row. The handler is therefore called by hand once
// the first row is current, and it also empties the texts when there are no lines.
int CErrorView::FillErrorList() {
    const QSignalBlocker block(m_list);
    m_list->clear();
    CVzfDoc *doc = GetDocument();
    const auto lines = CollectErrorLines(doc ? doc->Model() : nullptr, m_showAll != 0);
    for (const ErrorListLine &l : lines) {
        auto *item = new QListWidgetItem(l.text);
        // The pointer travels as an integer so that OnUpdate can match the lines of a destroyed
        // object by value without touching the object.
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(l.object)));
        m_list->addItem(item);
    }
    if (!lines.empty()) m_list->setCurrentRow(0);
    OnErrorListSelChange();
    m_select->setEnabled(!lines.empty());
    m_save->setEnabled(!lines.empty());
    return m_list->count() == 0 ? -1 : m_list->count();
}

void CErrorView::OnErrorListSelChange() {
    m_message->clear();
    m_details->clear();
    QListWidgetItem *item = m_list->currentItem();
    CVzfDoc *doc = GetDocument();
    if (!item || !doc || !doc->Model()) return;
    const QStringList words = item->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString details;
    if (words.size() >= 2) {
        // The name is taken as the last word but one of the line, with the error number after it:
        // of three words it is the second. Changing the line format means changing this too.
        const QByteArray name = words[words.size() - 2].toLatin1();
        if (kx_OBJ o = kx_GetObjectFromName(doc->Model(), name.constData())) details = GetErrorDetailsText(o);
    }
    m_message->setText(GetKernelErrorText(kx_GetErrorCodeFromNumber(ErrorNumberOfLine(item->text()))));
    m_details->setText(details);
}

void CErrorView::OnSelectObject() {
    QListWidgetItem *item = m_list->currentItem();
    CVzfDoc *doc = GetDocument();
    if (!item || !doc) return;
    const kx_OBJ object = reinterpret_cast<kx_OBJ>(item->data(Qt::UserRole).value<quintptr>());
    // The pending support object is refused, and the current selection is then left as it was.
    if (!object || object == doc->PendingSupportObject()) return;
    // The switch to set 0 comes before clearing, so set 0 is the one emptied and filled, and any
    // other set that was current keeps its objects.
    doc->SetCurrentSelectionSet(0);
    doc->ClearSelection();
    doc->AppendToSelection(object);
    doc->RefreshAllViews(nullptr, HINT_SELECTION, nullptr);
    doc->ShowStatusMessage(QStringLiteral("Object selected: %1").arg(CVzfDoc::ObjectTypeAndName(object)));
}

void CErrorView::OnShowAll() {
    // The flag decides and the box follows it, so the two agree also when this is called without a
    // click. The result of the refill is not used, so hiding the last lines leaves the view open.
    m_showAll = m_showAll ? 0 : 1;
    m_showAllBox->setChecked(m_showAll != 0);
    FillErrorList();
}

bool CErrorView::OnSaveTextFile() {
    CVzfDoc *doc = GetDocument();
    if (!doc || !doc->Model()) return false;
    // A document that has no path yet gives an empty folder, and the bare file name is proposed.
    const QString folder = doc->GetPathName().isEmpty() ? QString() : QFileInfo(doc->GetPathName()).absolutePath() + QLatin1Char('/');
    const QString path = doc->Host().ChooseFile({true,
                                                 QStringLiteral("Save Text File"),
                                                 folder + QStringLiteral("%errors.txt"),
                                                 {{QStringLiteral("TXT File"), QStringLiteral("*.TXT")}},
                                                 QStringLiteral("TXT")});
    if (path.isEmpty()) return false;
    char stamp[22] = {0};
    kx_DateTime(int(sizeof stamp), stamp);
    const QByteArray report = ErrorListReport(doc->Model(), m_showAll != 0, QString::fromLatin1(stamp));
    AtomicFile file(path);
    // The steps stop at the first failure, and commit is reached only after the whole report has
    // been written.
    if (!file.open() || !file.write(report.constData(), std::size_t(report.size())) || !file.commit()) {
        // The reason is read before cancel, while it still describes the step that failed.
        const QString reason = file.errorString();
        file.cancel();
        doc->Host().Ask(QStringLiteral("Couldn't save the error list to the file:\n%1\n\n%2").arg(path, reason),
                        QString(), kAskError);
        return false;
    }
    doc->Host().Ask(QStringLiteral("File saved: %1").arg(path));
    return true;
}

void CErrorView::OnUpdate(CDocView *, int hint, kx_OBJ object) {
    switch (hint) {
    // These hints do not rebuild the list: the lines, the current row and the texts stay, and the
    // widget is only repainted.
    case 1: case 2: case 7: case 9: case 11: case 14: case 17: case 18: case 19: case 20:
        update();
        return;
    case HINT_OBJECT_DESTROYED:
        // One of many objects going at once: only its lines go now; the list
        // is made again with the refresh that follows the edit.
        if (CVzfDoc *doc = GetDocument(); doc && doc->ObjectBatchOpen()) {
            // Removing the current line would move the selection and start a lookup by name in a
            // model that is in the middle of being changed, so signals are blocked.
            const QSignalBlocker block(m_list);
            // Counting down keeps the remaining indexes valid as lines are taken out. takeItem
            // hands over ownership, hence the delete.
            for (int i = m_list->count() - 1; i >= 0; --i)
                if (m_list->item(i)->data(Qt::UserRole).value<quintptr>() == reinterpret_cast<quintptr>(object))
                    delete m_list->takeItem(i);
            update();
            return;
        }
        // A single object destroyed outside a batch goes on to the full rebuild below.
        break;
    default:
        break;
    }
    if (FillErrorList() == -1 && hint > 0) {
        // The last error of the model is gone: the view closes.
        QWidget *frame = parentWidget();
        while (frame && !qobject_cast<QMdiSubWindow *>(frame))
            frame = frame->parentWidget();
        // The close waits for the event loop so that the window does not go while the document is
        // still calling this view. With the frame as context, the call is dropped if the frame is
        // destroyed first.
        if (frame) QTimer::singleShot(0, frame, [frame] { frame->close(); });
        return;
    }
    update();
}
