// The options kept by a model document for its offsets view and its
// offsets exports, the check that precedes the offsets view, the Offsets
// Options dialog and the ShipLines Parameters dialog.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <vector>

class CVzfDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// What the document keeps for the offsets: the options the user chose, the
// temporary station file of the offsets view with the station lists the
// kernel filled while making it, and the automation mode in which the
// offsets view answers with codes instead of message boxes.
struct OffsetsState {
    bool addBottom = false;
    bool addDeck = false;
    float gap = 0.0f;
    bool displayPoints = false;
    bool chosen = false;
    // The temporary station file (3DA) of the offsets view.
    QString fileName;
    // Station ends (line counts), knuckle lines, and the suspect stations
    // with their X positions, as the kernel gave them.
    std::vector<int> stationEnds;
    std::vector<int> knuckles;
    std::vector<int> badStations;
    std::vector<float> badX;
    bool viewOpen = false;
    // A hydrostatics report that depends on the offsets (none yet).
    bool hydrostaticsDepends = false;
    // Automation mode: no dialog, no message box; the offsets view writes
    // its result code and problem bits here.
    bool automation = false;
    int result = 0;
    int problems = 0;
};

// The document's offsets state, made on first use and gone with the
// document.
OffsetsState &OffsetsStateOf(CVzfDoc *doc);

// The holder of a document's offsets state (a child of the document).
class COffsetsStateHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    OffsetsState state;
};

// The message that ends a refusal of the offsets view.
inline constexpr const char *kOffsetsNotOpened = "\nThe Offsets view will not be opened.";

// The gap offered to the user: 0.001 times the model size with twice the
// model's decimal places.
QString OfferedOffsetsGap(double modelSize, int places);

// The number at the start of a text, read as the C run time reads it (0
// when there is none).
double LeadingReal(const QString &text);
// A text that is a real number and nothing else (blanks around allowed).
bool ParseStrictReal(const QString &text, double &value);

// The check before the offsets view opens: 0 when it may open, 1 when not.
// In automation mode the refusal is the document's result code (1 no
// transverse contours, 2 none cuts a surface) and no box is shown.
int PrepareOffsetsView(CVzfDoc *doc);

// Offsets Options: the caller sets the fields, runs exec() and reads them
// after OK.
class COffsetsDlg : public QDialog {
    Q_OBJECT
public:
    explicit COffsetsDlg(QWidget *parent = nullptr);
    bool m_addBottom = false;
    bool m_addDeck = false;
    bool m_displayPoints = false;
    QString m_gap;
    double m_gapValue = 0.0;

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
    void accept() override { OnOK(); }
};

// ShipLines Parameters.
class CShipLinesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CShipLinesDlg(QWidget *parent = nullptr);
    float m_bodyFactor = 0.0f;
    float m_bodyDivision = 0.0f;
    int m_color = 0;
    int m_colorChoice = -1; // 0 wireframe colours, 1 monochrome
    int m_style = 1;
    QString m_styleText;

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
    void accept() override { OnOK(); }
};

// The six ship-lines styles, "1. ..." to "6. ...".
const QStringList &ShipLinesStyles();
