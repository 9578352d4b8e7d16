// A window of the program that shows one of its files read-only: the help
// pages of both programs and an import's translation log. The programs show
// them themselves, so that they appear whether or not the desktop has a
// handler for the file (where it has none, a file handed to it shows
// nothing and says nothing). The window names the file's place, so that it
// can be found afterwards.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QTextBrowser;

class CFileViewerDlg : public QDialog {
    Q_OBJECT
public:
    enum Kind { kPlainText, kHtml };

    // Shows the file (at the anchor of a page, when one is given) in a
    // window that does not block the program: the window that already
    // shows it, read again and brought to the front, or a new one that is
    // deleted when closed. Under a modal dialog the window belongs to that
    // dialog, so that it takes input while the dialog is up. A file that
    // cannot be read is told with its place: in a message box, or only in
    // *error for a quiet caller. The window, or null then.
    static CFileViewerDlg *Show(const QString &path, Kind kind, const QString &title,
                                const QString &anchor = QString(), QWidget *parent = nullptr,
                                bool quiet = false, QString *error = nullptr);

    // The windows open now.
    static QList<CFileViewerDlg *> OpenViewers();

    const QString &FilePath() const { return m_path; }
    const QString &Anchor() const { return m_anchor; }
    QTextBrowser *Browser() const { return m_browser; }
    QLabel *PlaceLabel() const { return m_place; }

private:
    explicit CFileViewerDlg(QWidget *parent);
    bool Load(const QString &path, Kind kind, const QString &anchor, QString *error);

    QString m_path;
    QString m_anchor;
    QTextBrowser *m_browser = nullptr;
    QLabel *m_place = nullptr;
};
