#include "views/report_view.h"

#include "document/analysis_reports.h"
#include "document/offsets.h"
#include "document/utility_texts.h"
#include "document/vzf_doc.h"
#include "views/view_host.h"

#include <platform/message_box.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryFile>
#include <QTimer>

namespace {
// Hints that write a regenerable report anew; the others leave it.
bool Regenerates(int hint) {
    if (hint < 0 || hint > 20) return false;
    switch (hint) {
    case 1: case 2: case 6: case 7: case 8: case 9: case 10: case 13: case 16:
        return false;
    default:
        return true;
    }
}
// Hints that a plain text view lets pass; any other makes it stale.
bool Harmless(int hint) {
    switch (hint) {
    case 1: case 2: case 6: case 7: case 8: case 9: case 14: case 17: case 18: case 19: case 20:
        return true;
    default:
        return false;
    }
}
} // namespace

CFixedEditView::CFixedEditView(const QString &file, const QString &title, ReportWriter writer,
                               bool deleteFileOnClose, QWidget *parent)
    : QPlainTextEdit(parent), m_fileName(file), m_title(title), m_writer(std::move(writer)),
      m_deleteFile(deleteFileOnClose && !file.endsWith(QLatin1String(".HST"), Qt::CaseInsensitive)) {
    setObjectName(QStringLiteral("ReportView"));
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    setFont(font);
}

bool DocumentAlive(CVzfDoc *doc) {
    ViewHost *host = ViewHost::Current();
    if (!doc || !host) return false;
    for (CVzfDoc *d : host->Documents())
        if (d == doc) return true;
    return false;
}

CFixedEditView::~CFixedEditView() {
    if (CVzfDoc *doc = GetDocument(); DocumentAlive(doc)) {
        // The offsets view no longer has a hydrostatics report to close.
        if (ShowsHydrostatics(doc)) OffsetsStateOf(doc).hydrostaticsDepends = false;
        doc->RemoveView(this);
    }
    if (m_deleteFile) QFile::remove(m_fileName);
}

bool CFixedEditView::LoadText() {
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        setPlainText(QString());
        platform::MessageBox(QStringLiteral("Can't read the report file:\n%1").arg(m_fileName), {},
                             platform::MB_ICONWARNING, this);
        return false;
    }
    const QByteArray bytes = f.readAll();
    m_fileLength = bytes.size();
    setPlainText(QString::fromLatin1(bytes));
    return true;
}

void CFixedEditView::OnInitialUpdate() { LoadText(); }

void CFixedEditView::MakeStale() {
    if (m_stale) return;
    m_stale = true;
    // The frame closes after the update has returned.
    QWidget *frame = parentWidget();
    while (frame && !qobject_cast<QMdiSubWindow *>(frame))
        frame = frame->parentWidget();
    if (frame) QTimer::singleShot(0, frame, [frame] { frame->close(); });
}

bool CFixedEditView::ShowsHydrostatics(CVzfDoc *doc) const {
    return doc && !m_fileName.isEmpty() && m_fileName == AnalysisStateOf(doc).hydroReport;
}

void CFixedEditView::OnUpdate(CDocView *, int hint, kx_OBJ) {
    if (m_stale) return;
    // The hydrostatics report rests on the stations of the offsets view: it
    // goes when they go, whatever else the update says.
    if (CVzfDoc *doc = GetDocument();
        ShowsHydrostatics(doc) && (hint == HINT_OFFSETS_CLOSED || !HydrostaticsAvailable(doc))) {
        MakeStale();
        return;
    }
    if (m_writer) {
        if (Regenerates(hint)) Rewrite();
        return;
    }
    if (!Harmless(hint)) MakeStale();
}

void CFixedEditView::Rewrite() {
    if (m_writer(GetDocument(), m_fileName))
        LoadText();
    else
        MakeStale();
}

void CFixedEditView::StationsChanged() {
    CVzfDoc *doc = GetDocument();
    if (m_stale || !m_writer || !ShowsHydrostatics(doc)) return;
    if (HydrostaticsAvailable(doc))
        Rewrite();
    else
        MakeStale();
}

bool CFixedEditView::OnSaveAsText() {
    CVzfDoc *doc = GetDocument();
    if (!doc) return false;
    const QString path = doc->Host().ChooseFile({true,
                                                 QStringLiteral("Save As Text"),
                                                 doc->MakeModelSiblingPath(QStringLiteral(".TXT")),
                                                 {{QStringLiteral("ASCII Text"), QStringLiteral("*.TXT")}},
                                                 QStringLiteral("TXT")});
    if (path.isEmpty()) return false;
    if (!CopyFileOver(m_fileName, path)) {
        doc->Host().Ask(QStringLiteral("Couldn't save the text to the file:\n%1\nThe text was not saved.").arg(path),
                        QString(), kAskError);
        return false;
    }
    if (doc->Env().settings.saveDialogs) doc->Host().Ask(QStringLiteral("File saved: ") + path);
    return true;
}

void CFixedEditView::keyPressEvent(QKeyEvent *e) {
    // The text views offer no selection of all.
    if (e->matches(QKeySequence::SelectAll)) {
        platform::Beep(platform::MB_ICONWARNING);
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

CFixedEditView *OpenReportView(CVzfDoc *doc, const QString &title, const QString &file, ReportWriter writer,
                               bool deleteFileOnClose) {
    ViewHost *host = ViewHost::Current();
    QMdiArea *area = host ? host->ChildFrameArea() : nullptr;
    if (!doc || !area) return nullptr;
    // A text view of this document on the same file comes to the front.
    for (CDocView *v : doc->Views())
        if (auto *t = dynamic_cast<CFixedEditView *>(v); t && !t->Stale() && t->FileName() == file) {
            for (QMdiSubWindow *w : area->subWindowList())
                if (w->widget() == t) {
                    if (w->isMinimized()) w->showNormal();
                    area->setActiveSubWindow(w);
                }
            return t;
        }
    if (writer && !writer(doc, file)) return nullptr;
    auto *view = new CFixedEditView(file, title, std::move(writer), deleteFileOnClose);
    doc->AddView(view);
    QMdiSubWindow *child = host->NewChildFrame(doc, view, title + QStringLiteral(": "));
    area->addSubWindow(child);
    child->resize(area->viewport()->size() * 3 / 4);
    child->show();
    area->setActiveSubWindow(child);
    view->OnInitialUpdate();
    // Every window of the model gets its number, this one too.
    doc->Host().ChildWindowAdded(doc);
    return view;
}

CFixedEditView *OpenReportView(CVzfDoc *doc, const QString &title, const QByteArray &text) {
    // In the program's private temporary folder: nobody else can list, read
    // or replace it; none when it cannot be made (an empty folder name
    // would put the file in the root folder).
    const QString folder = PrivateTempFolder();
    QTemporaryFile temp(folder + QStringLiteral("/~VZFreportXXXXXX.txt"));
    temp.setAutoRemove(false);
    if (folder.isEmpty() || !temp.open() || temp.write(text) != text.size() || !temp.flush()) {
        temp.remove();
        platform::MessageBox(QStringLiteral("Couldn't write the report to a temporary file."), {},
                             platform::MB_ICONERROR);
        return nullptr;
    }
    temp.close();
    return OpenReportView(doc, title, temp.fileName());
}
