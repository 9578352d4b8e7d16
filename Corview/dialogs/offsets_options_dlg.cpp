#include "dialogs/offsets_options_dlg.h"

#include <platform/message_box.h>
#include "document/vzf_doc.h"

#include <kxkernel/contours.h>
#include <kxkernel/error_codes.h>
#include <kxkernel/model.h>
#include <kxkernel/offsets.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <charconv>

namespace {

// Ok and Cancel under a dialog: Ok runs the dialog's own check, Cancel
// rejects it.
template <class Dialog> QDialogButtonBox *OkCancelButtons(Dialog *dialog) {
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &Dialog::OnOK);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// ---------------------------------------------------------------- the check

int PrepareOffsetsView(CVzfDoc *doc) {
    QString name;
    if (PrepareOffsetsStations(doc, name) != 0) return 1;
    OffsetsState &st = OffsetsStateOf(doc);
    if (st.automation) return 0;
    kx_MODEL model = doc->Model();
    COffsetsDlg dlg;
    dlg.m_gap = OfferedOffsetsGap(model ? kx_GetModelSize(model) : 0.0, model ? kx_GetModelPlaces(model) : 0);
    dlg.m_addBottom = st.addBottom;
    dlg.m_addDeck = st.addDeck;
    dlg.m_displayPoints = st.displayPoints;
    if (dlg.exec() != QDialog::Accepted) {
        QFile::remove(name);
        return 1;
    }
    st.fileName = name;
    st.addBottom = dlg.m_addBottom;
    st.addDeck = dlg.m_addDeck;
    st.gap = static_cast<float>(dlg.m_gapValue);
    st.displayPoints = dlg.m_displayPoints;
    st.chosen = true;
    return 0;
}

// ---------------------------------------------------------------- Offsets Options

COffsetsDlg::COffsetsDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Offsets Options"));
    m_bottomBox = new QCheckBox(QStringLiteral("Add Bottom"));
    m_deckBox = new QCheckBox(QStringLiteral("Add Deck"));
    m_pointsBox = new QCheckBox(QStringLiteral("Display Offsets Points"));
    m_gapEdit = new QLineEdit;
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Gap"), m_gapEdit);
    QDialogButtonBox *buttons = OkCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_bottomBox);
    layout->addWidget(m_deckBox);
    layout->addWidget(m_pointsBox);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int COffsetsDlg::exec() {
    DoDataExchange(false);
    return QDialog::exec();
}

bool COffsetsDlg::DoDataExchange(bool save) {
    if (!save) {
        m_bottomBox->setChecked(m_addBottom);
        m_deckBox->setChecked(m_addDeck);
        m_pointsBox->setChecked(m_displayPoints);
        m_gapEdit->setText(m_gap);
        return true;
    }
    double value = 0.0;
    if (!ParseStrictReal(m_gapEdit->text(), value)) {
        platform::MessageBox(QStringLiteral("Please enter a number."), {}, platform::MB_ICONWARNING, this);
        m_gapEdit->setFocus();
        return false;
    }
    m_addBottom = m_bottomBox->isChecked();
    m_addDeck = m_deckBox->isChecked();
    m_displayPoints = m_pointsBox->isChecked();
    m_gap = m_gapEdit->text();
    m_gapValue = value;
    return true;
}

void COffsetsDlg::OnOK() {
    if (LeadingReal(m_gapEdit->text().left(7)) < 0.0) {
        platform::MessageBox(QStringLiteral("Tolerance must be greater than or equal to zero."), {},
                         platform::MB_ICONWARNING, this);
        return;
    }
    if (DoDataExchange(true)) QDialog::accept();
}

// ---------------------------------------------------------------- ShipLines Parameters

const QStringList &ShipLinesStyles() {
    static const QStringList styles = {QStringLiteral("1. Body plan above, different scale"),
                                       QStringLiteral("2. Body plan superimposed on profile"),
                                       QStringLiteral("3. Body plan top right, same scale"),
                                       QStringLiteral("4. Station lifts on separate layers"),
                                       QStringLiteral("5. Buttock lifts on separate layers"),
                                       QStringLiteral("6. Waterline lifts on separate layers")};
    return styles;
}

CShipLinesDlg::CShipLinesDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ShipLines Parameters"));
    m_factorEdit = new QLineEdit;
    m_divisionEdit = new QLineEdit;
    m_colorEdit = new QLineEdit;
    m_wireColours = new QRadioButton(QStringLiteral("Wireframe colors"));
    m_monochrome = new QRadioButton(QStringLiteral("Monochrome"));
    m_styleBox = new QComboBox;
    m_styleBox->addItems(ShipLinesStyles());
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Body plan factor ( bfac )"), m_factorEdit);
    form->addRow(QStringLiteral("Body plan division ( xbody )"), m_divisionEdit);
    form->addRow(QStringLiteral("Color"), m_colorEdit);
    form->addRow(m_wireColours);
    form->addRow(m_monochrome);
    form->addRow(QStringLiteral("Style"), m_styleBox);
    connect(m_styleBox, &QComboBox::currentIndexChanged, this, [this] { OnStyleChanged(); });
    QDialogButtonBox *buttons = OkCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int CShipLinesDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CShipLinesDlg::OnInitDialog() {
    DoDataExchange(false);
    m_styleBox->setCurrentIndex(std::clamp(m_style - 1, 0, int(ShipLinesStyles().size()) - 1));
    OnStyleChanged();
}

bool CShipLinesDlg::DoDataExchange(bool save) {
    if (!save) {
        m_factorEdit->setText(QString::number(m_bodyFactor));
        m_divisionEdit->setText(QString::number(m_bodyDivision));
        m_colorEdit->setText(QString::number(m_color));
        m_wireColours->setAutoExclusive(false);
        m_monochrome->setAutoExclusive(false);
        m_wireColours->setChecked(m_colorChoice == 0);
        m_monochrome->setChecked(m_colorChoice == 1);
        m_wireColours->setAutoExclusive(true);
        m_monochrome->setAutoExclusive(true);
        return true;
    }
    double factor = 0, division = 0, colour = 0;
    if (!ParseStrictReal(m_factorEdit->text(), factor) ||
        !ParseStrictReal(m_divisionEdit->text(), division)) {
        platform::MessageBox(QStringLiteral("Please enter a number."), {}, platform::MB_ICONWARNING, this);
        return false;
    }
    if (!ParseStrictReal(m_colorEdit->text(), colour) || colour != static_cast<int>(colour)) {
        platform::MessageBox(QStringLiteral("Please enter an integer."), {}, platform::MB_ICONWARNING, this);
        return false;
    }
    if (colour < 0 || colour > 15) {
        platform::MessageBox(QStringLiteral("Please enter an integer between 0 and 15."), {},
                         platform::MB_ICONWARNING, this);
        return false;
    }
    m_bodyFactor = static_cast<float>(factor);
    m_bodyDivision = static_cast<float>(division);
    m_color = static_cast<int>(colour);
    m_colorChoice = m_wireColours->isChecked() ? 0 : m_monochrome->isChecked() ? 1 : -1;
    m_styleText = m_styleBox->currentText().left(80);
    return true;
}

void CShipLinesDlg::OnStyleChanged() {
    const int style = m_styleBox->currentIndex() + 1;
    m_factorEdit->setEnabled(style == 1);
    m_divisionEdit->setEnabled(style >= 1 && style <= 3);
}

void CShipLinesDlg::OnOK() {
    if (!DoDataExchange(true)) return;
    QDialog::accept();
    // The style number is the number before the first "." of the text.
    m_style = m_styleText.section(QLatin1Char('.'), 0, 0).toInt();
}
