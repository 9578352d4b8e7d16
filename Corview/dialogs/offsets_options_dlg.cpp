/*
 * Runs two modal dialogs over plain field structs: the options of an offsets view and the
 * parameters of ship lines. The caller fills m_fields and calls exec(), which copies them into the
 * controls through the binders; OK copies them back and closes the dialog only if that succeeds.
 * PrepareOffsetsView wraps the first dialog: it prepares the stations, offers the options kept in
 * the document's OffsetsState and stores the new ones after OK.
 */
#include "dialogs/offsets_options_dlg.h"

#include "document/vzf_doc.h"
#include <platform/message_box.h>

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
    // The template hands connect() the OnOK of the concrete dialog, which may refuse and stay
    // open; Cancel reads no field back.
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
    OffsetsOptionsFields &f = dlg.m_fields;
    // The gap is offered as text worked out from the model's size and decimal places, both zero
    // without a model; st.gap is not read here.
    f.gap = OfferedOffsetsGap(model ? kx_GetModelSize(model) : 0.0, model ? kx_GetModelPlaces(model) : 0);
    f.addBottom = st.addBottom;
    f.addDeck = st.addDeck;
    f.displayPoints = st.displayPoints;
    if (dlg.exec() != QDialog::Accepted) {
        // The file named by PrepareOffsetsStations is of no use without the view, so a cancel
        // deletes it and leaves the options alone.
        QFile::remove(name);
        return 1;
    }
    st.fileName = name;
    st.addBottom = f.addBottom;
    st.addDeck = f.addDeck;
    st.gap = static_cast<float>(f.gapValue);
    st.displayPoints = f.displayPoints;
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
    // The gap is checked first: a refused gap leaves every field alone.
    m_binders.RealText(m_gapEdit, m_fields.gap, m_fields.gapValue);
    m_binders.Check(m_bottomBox, m_fields.addBottom);
    m_binders.Check(m_deckBox, m_fields.addDeck);
    m_binders.Check(m_pointsBox, m_fields.displayPoints);
}

// The fields are copied here and not in the constructor, because the caller sets them between the
// two.
int COffsetsDlg::exec() {
    DoDataExchange(false);
    return QDialog::exec();
}

bool COffsetsDlg::DoDataExchange(bool save) {
    if (!save) {
        m_binders.ToWidgets();
        return true;
    }
    return m_binders.FromWidgets(this);
}

void COffsetsDlg::OnOK() {
    // The whole number is read: "-0.00001" is below zero though its first
    // seven characters are not.
    if (LeadingReal(m_gapEdit->text()) < 0.0) {
        platform::MessageBox(QStringLiteral("Tolerance must be greater than or equal to zero."), {},
                             platform::MB_ICONWARNING, this);
        return;
    }
    // QDialog::accept() is named in full because accept() is overridden to call OnOK; the plain
    // name would recurse without end.
    if (DoDataExchange(true)) QDialog::accept();
}

// ---------------------------------------------------------------- ShipLines Parameters

const QStringList &ShipLinesStyles() {
    // The leading numbers are data: OnOK reads them back as the style, and OnInitDialog takes
    // entry n - 1 for style n, so the texts must stay numbered from 1 in list order.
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
    m_binders.Float(m_factorEdit, m_fields.bodyFactor);
    m_binders.Float(m_divisionEdit, m_fields.bodyDivision);
    m_binders.Integer(m_colorEdit, m_fields.color, 0, 15);
    m_binders.Choice({m_wireColours, m_monochrome}, m_fields.colorChoice);
}

int CShipLinesDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CShipLinesDlg::OnInitDialog() {
    DoDataExchange(false);
    // A style outside the list goes to its nearest end: 0 gives index 0, 9 gives index 5.
    m_styleBox->setCurrentIndex(std::clamp(m_fields.style - 1, 0, int(ShipLinesStyles().size()) - 1));
    // setCurrentIndex() sends no signal when the index stays the same, as for style 1 in a new
    // dialog, so the edits are set by hand here.
    OnStyleChanged();
}

bool CShipLinesDlg::DoDataExchange(bool save) {
    if (!save) {
        m_binders.ToWidgets();
        return true;
    }
    if (!m_binders.FromWidgets(this)) return false;
    m_fields.styleText = m_styleBox->currentText().left(80);
    return true;
}

void CShipLinesDlg::OnStyleChanged() {
    const int style = m_styleBox->currentIndex() + 1;
    // Style 1 enables both edits, 2 and 3 only the division, 4 to 6 neither; a disabled edit keeps
    // its text.
    m_factorEdit->setEnabled(style == 1);
    m_divisionEdit->setEnabled(style >= 1 && style <= 3);
}

void CShipLinesDlg::OnOK() {
    if (!DoDataExchange(true)) return;
    // The style is set after accept(), yet before exec() returns to the caller; a slot on the
    // accepted signal would still see the old one. "3. Body plan top right, same scale" gives 3.
    QDialog::accept();
    // The style number is the number before the first "." of the text.
    m_fields.style = m_fields.styleText.section(QLatin1Char('.'), 0, 0).toInt();
}
