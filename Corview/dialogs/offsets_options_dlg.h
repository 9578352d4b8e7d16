// The Offsets Options dialog before an offsets view opens, and the
// ShipLines Parameters dialog.
#pragma once

#include "dialogs/field_binders.h"
#include "document/offsets.h"

#include <QDialog>
#include <QObject>
#include <QString>
#include <vector>

class CVzfDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// The check before the offsets view opens, then the Offsets Options dialog
// (none in automation mode): 0 when the view may open, 1 when not.
int PrepareOffsetsView(CVzfDoc *doc);

// The fields of Offsets Options.
struct OffsetsOptionsFields {
    bool addBottom = false;
    bool addDeck = false;
    bool displayPoints = false;
    QString gap;
    double gapValue = 0.0;
};

// Offsets Options: the caller sets the fields, runs exec() and reads them
// after OK.
class COffsetsDlg : public QDialog {
    Q_OBJECT
public:
    explicit COffsetsDlg(QWidget *parent = nullptr);
    OffsetsOptionsFields m_fields;

    int exec() override;
    // save false fills the controls from the fields; true reads them back
    // and refuses a gap that is not a real number.
    bool DoDataExchange(bool save);
    void OnOK();

    QCheckBox *m_bottomBox = nullptr;
    QCheckBox *m_deckBox = nullptr;
    QCheckBox *m_pointsBox = nullptr;
    QLineEdit *m_gapEdit = nullptr;

protected:
    FieldBinders m_binders;
    void accept() override { OnOK(); }
};

// The fields of ShipLines Parameters.
struct ShipLinesFields {
    float bodyFactor = 0.0f;
    float bodyDivision = 0.0f;
    int color = 0;
    int colorChoice = -1; // 0 wireframe colours, 1 monochrome
    int style = 1;
    QString styleText;
};

// ShipLines Parameters.
class CShipLinesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CShipLinesDlg(QWidget *parent = nullptr);
    ShipLinesFields m_fields;

    int exec() override;
    bool DoDataExchange(bool save);
    void OnInitDialog();
    void OnStyleChanged();
    void OnOK();

    QLineEdit *m_factorEdit = nullptr;
    QLineEdit *m_divisionEdit = nullptr;
    QLineEdit *m_colorEdit = nullptr;
    QRadioButton *m_wireColours = nullptr;
    QRadioButton *m_monochrome = nullptr;
    QComboBox *m_styleBox = nullptr;

protected:
    FieldBinders m_binders;
    void accept() override { OnOK(); }
};

// The six ship-lines styles, "1. ..." to "6. ...".
const QStringList &ShipLinesStyles();
