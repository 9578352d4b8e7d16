// The component dialogs: "Component Save" (the summary and the identifying
// message), "Load Component: Resolving Supports" (a model object for each
// support the component needs, the placing frame and three scale factors)
// and "Load Component: Resolving Names" (the name prefix of the loaded
// objects), installed as the document's component dialogs.
#pragma once

#include "dialogs/field_binders.h"
#include "document/component_io.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class CVzfDoc;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class CCompSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit CCompSaveDlg(QWidget *parent = nullptr);
    int m_nObjects = 0;
    QStringList m_supports;
    QString m_strMessage;
    bool m_bIncludeSupports = true;

    int exec() override;
    void accept() override;
    QLabel *ObjectsLine() const { return m_objectsLine; }
    QLabel *SupportsLine() const { return m_supportsLine; }
    QListWidget *SupportList() const { return m_list; }
    QPlainTextEdit *Message() const { return m_message; }
    QCheckBox *IncludeSupports() const { return m_include; }

private:
    QLabel *m_objectsLine, *m_supportsLine;
    QListWidget *m_list;
    QPlainTextEdit *m_message;
    QCheckBox *m_include;
};

class CPasteSupportsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPasteSupportsDlg(CVzfDoc *doc, QWidget *parent = nullptr);
    QString m_strPath;
    QString m_strRequiredCaption, m_strSelectedCaption;
    QString m_strSummary;
    QStringList m_labels;
    std::vector<kx_OBJ> m_selected;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f, m_fScaleZ = 1.0f;
    kx_OBJ m_hFrame;
    QString m_strFrameLabel = QStringLiteral("   (frame for component insertion)    ");
    char m_cAvailLetter = ' ';
    QByteArray m_pattern;
    int m_nCurRequired = 0;

    int exec() override;
    void accept() override;
    void FillRequired();
    void FillAvailable();
    void OnSelectSupport();
    void OnRequiredChanged(int row);
    QListWidget *Required() const { return m_required; }
    QListWidget *Available() const { return m_available; }
    QPushButton *SelectButton() const { return m_select; }
    QPushButton *OkButton() const { return m_ok; }
    QLabel *RequiredCaption() const { return m_requiredCaption; }
    QLabel *SelectedCaption() const { return m_selectedCaption; }
    QLineEdit *Scale(int i) const { return m_scale[size_t(i)]; }
    // How often the available list was filled (a refill for the same letter
    // is skipped).
    int Fills() const { return m_fills; }

private:
    CVzfDoc *m_doc;
    FieldBinders m_binders;
    QLabel *m_path, *m_summary, *m_requiredCaption, *m_selectedCaption;
    QListWidget *m_required, *m_available;
    QPushButton *m_select, *m_ok;
    std::array<QLineEdit *, 3> m_scale{};
    int m_fills = 0;
    bool m_filling = false;
};

class CPasteNamesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPasteNamesDlg(QWidget *parent = nullptr);
    kx_MODEL m_model = nullptr;
    QString m_strFileName;
    int m_nMaxPrefix = 0;
    int m_nConflicts = 0;
    QString m_strPrefix;
    QStringList m_names;
    QStringList m_conflicts;

    int exec() override;
    void accept() override;
    void OnPrefixChanged(const QString &text);
    void ShowConflicts(const QString &prefix);
    int CountConflicts(const QString &prefix);
    QLineEdit *Prefix() const { return m_prefix; }
    QLabel *Status() const { return m_status; }
    QLabel *MaxPrefix() const { return m_max; }
    QListWidget *ConflictList() const { return m_list; }
    QPushButton *OkButton() const { return m_ok; }

private:
    QLabel *m_file, *m_status, *m_max;
    QLineEdit *m_prefix;
    QListWidget *m_list;
    QPushButton *m_ok;
};

// Makes these dialogs the document's component dialogs.
void InstallComponentDialogs();
