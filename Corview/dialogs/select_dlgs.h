// The dialogs of the Select menu and of support picks:
// - CSelectByNameDlg: names (blank-separated, "?" and "*" allowed) that
//   replace, add to or are removed from the current selection set; the
//   names are checked before the dialog closes;
// - CSelectByLayerDlg: the same for the objects on a list of layers;
// - CClassFiltersDlg: the class bits of the current filter word, with Set
//   All, Clear All and Invert; OK with every box clear asks first;
// - CSupSnglDlg and CSupListDlg: the modeless windows that list the supports
//   picked for a pending support request, with OK and Cancel.
// The modal dialogs keep the member-field protocol: the caller sets the
// fields, runs exec() and reads the fields after OK.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class CVzfDoc;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CSelectByNameDlg : public QDialog {
    Q_OBJECT
public:
    CSelectByNameDlg(CVzfDoc *doc, QWidget *parent = nullptr);
    QString m_names;
    int m_option = -1; // 0 replace, 1 add, 2 remove
    bool m_ignoreFiltersEnabled = false;
    bool m_ignoreFilters = false;
    bool m_ignoreLayers = false;
    CVzfDoc *m_doc;

    int exec() override;
    void accept() override;
    // The lines that name every faulty entry of a names text (empty: the
    // text is good).
    static QString CheckNames(CVzfDoc &doc, const QString &names, bool ignoreFilters, bool ignoreLayers);

    QComboBox *NamesBox() const { return m_namesBox; }
    QCheckBox *IgnoreFiltersBox() const { return m_filtersBox; }
    QCheckBox *IgnoreLayersBox() const { return m_layersBox; }
    QButtonGroup *Options() const { return m_options; }

private:
    QComboBox *m_namesBox;
    QButtonGroup *m_options;
    QCheckBox *m_filtersBox, *m_layersBox;
};

class CSelectByLayerDlg : public QDialog {
    Q_OBJECT
public:
    CSelectByLayerDlg(CVzfDoc *doc, QWidget *parent = nullptr);
    QString m_layers;
    int m_option = -1; // 0 replace, 1 add, 2 remove
    bool m_ignoreFiltersEnabled = false;
    bool m_ignoreFilters = false;
    CVzfDoc *m_doc;

    int exec() override;
    void accept() override;
    // "Select Layer": a layer typed in a prompt joins the list unless it is
    // already in it.
    void OnSelectLayer();
    // Adds a layer to a list text unless one of its blank-separated numbers
    // is that layer.
    static QString AddLayer(const QString &text, int layer);
    // The message of a faulty layer text (empty: the text is good).
    static QString CheckLayers(const QString &text);

    QLineEdit *LayersBox() const { return m_layersBox; }
    QCheckBox *IgnoreFiltersBox() const { return m_filtersBox; }
    QButtonGroup *Options() const { return m_options; }
    QPushButton *SelectLayerButton() const { return m_selectLayer; }

private:
    QLineEdit *m_layersBox;
    QButtonGroup *m_options;
    QCheckBox *m_filtersBox;
    QPushButton *m_selectLayer;
};

class CClassFiltersDlg : public QDialog {
    Q_OBJECT
public:
    explicit CClassFiltersDlg(QWidget *parent = nullptr);
    // The class bits of the filter word (the boxes' bits only).
    uint32_t m_bits = 0;
    int exec() override;
    void accept() override;
    QCheckBox *Box(int i) const { return m_boxes[size_t(i)]; }
    int BoxCount() const { return int(m_boxes.size()); }
    QPushButton *SetAllButton() const { return m_setAll; }
    QPushButton *ClearAllButton() const { return m_clearAll; }
    QPushButton *InvertButton() const { return m_invert; }

private:
    void SetBoxes(uint32_t bits);
    uint32_t BoxBits() const;
    void OnSetAll();
    void OnClearAll();
    void OnInvert();

    std::vector<QCheckBox *> m_boxes;
    QPushButton *m_setAll = nullptr, *m_clearAll = nullptr, *m_invert = nullptr;
};

// The window of a pending support pick: the request's label, the picked
// supports, OK (Edit/Accept Supports Set) and Cancel (Edit/Cancel Supports
// Set). The document creates, fills and destroys it.
class CSupPickDlg : public QDialog {
    Q_OBJECT
public:
    CSupPickDlg(CVzfDoc *doc, const QString &title, const QString &label, QWidget *parent);
    CVzfDoc *Document() const { return m_doc; }
    void Fill(const QStringList &lines, bool okEnabled);
    QListWidget *List() const { return m_list; }
    QPushButton *OkButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }
    QLabel *Label() const { return m_label; }

    // Esc gives the pick up, as Cancel does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    CVzfDoc *m_doc;
    QLabel *m_label;
    QListWidget *m_list;
    QPushButton *m_ok, *m_cancel;
};

// "Picked Supports": a request of several supports.
class CSupListDlg : public CSupPickDlg {
    Q_OBJECT
public:
    CSupListDlg(CVzfDoc *doc, const QString &label, QWidget *parent);
};

// "Picked Support": a request of one support.
class CSupSnglDlg : public CSupPickDlg {
    Q_OBJECT
public:
    CSupSnglDlg(CVzfDoc *doc, const QString &label, QWidget *parent);
};
