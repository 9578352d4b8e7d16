// Weight Schedule Options and Hydrostatic Inputs, and the Tools menu's
// report commands that run them.
#pragma once

#include "document/analysis_reports.h"

#include <QDialog>
#include <functional>
#include <map>

class DocHost;
class CVzfDoc;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// Weight Schedule Options: the caller sets the fields, runs exec() and
// reads them after OK.
class CWtScheduleDlg : public QDialog {
    Q_OBJECT
public:
    CWtScheduleDlg(CVzfDoc *doc, QWidget *parent = nullptr);
    int m_objects = -1;
    QString m_layers;
    int m_includeMoments = 0;
    int m_storeSelection = 0;

    int exec() override;
    void OnStoreSelectionSet();
    void OnOK();

    QRadioButton *m_radio[5] = {};
    QLineEdit *m_layersEdit = nullptr;
    QCheckBox *m_momentsBox = nullptr;

    void accept() override { OnOK(); }

private:
    void ShowCount(int count);
    CVzfDoc *m_doc;
};

// Hydrostatic Inputs: five single-precision values.
class CFlotanOptDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFlotanOptDlg(QWidget *parent = nullptr);
    float m_heel = 0, m_sink = 0, m_specificWeight = 0, m_trim = 0, m_zcg = 0;

    int exec() override;
    // save false fills the edits; true reads them back, false when one is
    // not a number or the heel is outside -180 to 180 (said to the user).
    bool DoDataExchange(bool save);

    QLineEdit *m_specificWeightEdit = nullptr, *m_zcgEdit = nullptr, *m_sinkEdit = nullptr,
              *m_trimEdit = nullptr, *m_heelEdit = nullptr;

    void accept() override;
};

// Binds Tools/Mass Properties, Tools/Weight Schedule and Tools/Hydrostatics
// of the program (dialogs over the host's main window) and the enabling of Tools/Hydrostatics.
void BindAnalysisCommands(DocHost &host, std::map<int, std::function<bool()>> &enablers);
