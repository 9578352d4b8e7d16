// The report text view: one text file shown read-only in a fixed-pitch
// font in a child window of the main frame. Tools show their reports with
// OpenReportView; a report that can be written again from the model is
// given a writer and follows the model, any other text view closes itself
// when the model changes under it.
#pragma once

#include "document/doc_view.h"

#include <QPlainTextEdit>
#include <QString>
#include <functional>

class CVzfDoc;

// Writes a report file anew from the model (true on success).
using ReportWriter = std::function<bool(CVzfDoc *doc, const QString &file)>;

class CFixedEditView : public QPlainTextEdit, public CDocView {
    Q_OBJECT
public:
    CFixedEditView(const QString &file, const QString &title, ReportWriter writer = {},
                   bool deleteFileOnClose = true, QWidget *parent = nullptr);
    ~CFixedEditView() override;

    void OnInitialUpdate();
    void OnUpdate(CDocView *sender, int hint, kx_OBJ object) override;
    // File/Save As Text: copies the file to a name the user chooses; false
    // when cancelled or when the copy failed (said to the user).
    bool OnSaveAsText();
    // Loads the file into the view; false (said to the user) when it cannot
    // be read.
    bool LoadText();

    // From now on the view writes its report anew when the model changes.
    void FollowModel(ReportWriter writer) { m_writer = std::move(writer); }

    // The document's stations were made anew or are another offsets view's:
    // a hydrostatics report is written again from them (closes when there
    // are none). Other views let it pass.
    void StationsChanged();

    const QString &FileName() const { return m_fileName; }
    const QString &Title() const { return m_title; }
    bool Stale() const { return m_stale; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void MakeStale();
    // Writes the report anew from the model and shows it; stale when it
    // can no longer be written.
    void Rewrite();
    bool ShowsHydrostatics(CVzfDoc *doc) const;
    QString m_fileName;
    QString m_title;
    ReportWriter m_writer;
    bool m_deleteFile;
    qint64 m_fileLength = 0;
    bool m_stale = false;
};

// True while the document is one of the program's open documents (a view
// that goes after its document must not reach it).
bool DocumentAlive(CVzfDoc *doc);

// Shows a report file in a text view of the document (the view that shows
// that file already is brought to the front instead). The view deletes the
// file when it closes unless told not to (a history file is never deleted).
CFixedEditView *OpenReportView(CVzfDoc *doc, const QString &title, const QString &file, ReportWriter writer = {},
                               bool deleteFileOnClose = true);
// Shows a report text: it is written to a private temporary file that the
// view owns.
CFixedEditView *OpenReportView(CVzfDoc *doc, const QString &title, const QByteArray &text);
