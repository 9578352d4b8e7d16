// The small modeless windows shown while the document waits for supports
// picked in the views: the supports picked so far, with OK (accept the
// supports set) and Cancel (cancel it). "Picked Supports" lists several,
// "Picked Support" the one a request takes. The frame brings each
// document's window up to date whenever the commands' states are: it opens
// when a pick starts, is filled while picks land and closes when the
// request ends.
#pragma once

#include <QDialog>
#include <QPointer>

class CVzfDoc;
class QListWidget;
class QPushButton;

class CSupListDlg : public QDialog {
    Q_OBJECT
public:
    // Modeless over the parent, captioned with the document's pick prompt.
    CSupListDlg(CVzfDoc *doc, QWidget *parent = nullptr);
    // Lists the labels of the picked supports, scrolled to the last, and
    // enables OK when at least one is picked.
    void Fill();
    virtual bool Several() const { return true; }
    QListWidget *List() const { return m_list; }
    QPushButton *OkButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }

protected:
    CSupListDlg(CVzfDoc *doc, QWidget *parent, const QString &title);
    void reject() override; // Esc: the Cancel button

private:
    CVzfDoc *m_pDoc;
    QListWidget *m_list;
    QPushButton *m_ok, *m_cancel;
};

class CSupSnglDlg : public CSupListDlg {
    Q_OBJECT
public:
    CSupSnglDlg(CVzfDoc *doc, QWidget *parent = nullptr);
    bool Several() const override { return false; }
};

// Opens, fills or closes the document's supports-pick window (shown over
// parent) as its support request stands.
void SyncSupportPickWindow(CVzfDoc *doc, QWidget *parent);
// The document's open supports-pick window, or null.
CSupListDlg *SupportPickWindow(CVzfDoc *doc);
