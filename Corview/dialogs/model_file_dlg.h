// The Edit Model File dialog: the model text in a multi-line box, with a
// search (up and down, wrapping, case matters) and a replacement of the
// selected text. The caller seeds the fields, runs exec() and reads them.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CModelEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit CModelEditDlg(QWidget *parent = nullptr);

    QString m_modelText;
    QString m_searchText;
    QString m_replacementText;
    QString m_title;   // model title for the caption
    QString m_refusal; // the reader's report on the last text (shown above the text)
    int m_readOnly = 0;
    int m_searchPos = -1;

    int exec() override;
    // direction -1 up, +1 down; 1 when found.
    int FindText(int direction);
    void OnSearchUp();
    void OnSearchDown();
    void OnReplace();

    QPlainTextEdit *TextBox() const { return m_text; }
    QLineEdit *SearchBox() const { return m_search; }
    QLineEdit *ReplacementBox() const { return m_replace; }
    QPushButton *OkButton() const { return m_ok; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void accept() override;

private:
    void OnOK();
    QPlainTextEdit *m_text;
    QLineEdit *m_search, *m_replace;
    QPushButton *m_ok, *m_replaceButton;
    QLabel *m_report;
    bool m_okPressed = false;
};
