// The Select Object dialog: when a click hits several objects it lists them
// beside the cursor (type name, a blank, the name) and the user picks one.
// The caller fills m_candidates and m_caption, runs exec() and, after OK,
// takes the candidate named by the second word of m_choice.
#pragma once

#include "document/vzf_doc.h"

#include <QDialog>
#include <QRect>

class QListWidget;

class CSelectObjectDlg : public QDialog {
    Q_OBJECT
public:
    // x, y: screen coordinates of the click.
    CSelectObjectDlg(int x, int y, QWidget *parent = nullptr);
    // The click a kept dialog opens for next.
    void SetClick(int x, int y) {
        m_x = x;
        m_y = y;
    }
    HandleList m_candidates;
    QString m_caption;
    QString m_choice;
    int exec() override;
    void accept() override;
    // Hidden, not closed: a closed window is destroyed, and the kept dialog
    // would make its window anew at every click.
    void done(int r) override;
    QListWidget *List() const { return m_list; }
    // Where a dialog of the size goes for a click at (x, y) on the screen:
    // its list's right edge on x, below the click, moved inside the screen.
    static QPoint Placement(int x, int y, QSize dialog, int listRight, const QRect &screen);
    // The candidate whose name is the second word of a chosen line.
    static kx_OBJ CandidateOfLine(const HandleList &candidates, const QString &line);
    // While the dialog is open the model may change under it (a client of
    // the automation server, a queued command file): the candidates follow
    // the document, a destroyed one leaves the list with its line, a
    // replaced one is the new object, and a model read again leaves none.
    void FollowDocument(CVzfDoc *doc);

private:
    int m_x, m_y;
    QListWidget *m_list = nullptr;
};
