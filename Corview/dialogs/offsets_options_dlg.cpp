#include "dialogs/offsets_options_dlg.h"

#include "dialogs/message_box.h"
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

// ---------------------------------------------------------------- state

OffsetsState &OffsetsStateOf(CVzfDoc *doc) {
    auto *holder = doc->findChild<COffsetsStateHolder *>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder) holder = new COffsetsStateHolder(doc);
    return holder->state;
}

QString OfferedOffsetsGap(double modelSize, int places) {
    return QString::asprintf("%.*f", 2 * std::max(places, 0), 0.001 * modelSize);
}

double LeadingReal(const QString &text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char *b = bytes.constData(), *e = b + bytes.size();
    if (b != e && *b == '+') ++b;
    double v = 0.0;
    const auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() ? v : 0.0;
}

bool ParseStrictReal(const QString &text, double &value) {
    const QByteArray bytes = text.trimmed().toLatin1();
    const char *b = bytes.constData(), *e = b + bytes.size();
    if (b != e && *b == '+') ++b;
    if (b == e) return false;
    const auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

// ---------------------------------------------------------------- the check

int PrepareOffsetsView(CVzfDoc *doc) {
    OffsetsState &st = OffsetsStateOf(doc);
    kx_MODEL model = doc->Model();
    // Transverse contours that are visible on a layer that is on, and
    // whether any of them cuts a surface (has lines).
    SDAH list{0, nullptr};
    const int count = model ? kx_ContoursQualifyingForOffsets(model, &list) : 0;
    bool cuts = false;
    for (int i = 0; i < count && !cuts; ++i)
        cuts = kx_GetTableChainNumNodes(kx_GetAtSDAH(&list, i)) > 0;
    kx_RedimSDAH(&list, 0);
    auto refuse = [&](int code, const QString &text) {
        if (st.automation)
            st.result = code;
        else
            plat::MessageBox(text + QLatin1String(kOffsetsNotOpened));
        return 1;
    };
    if (count == 0)
        return refuse(1, QStringLiteral("There are no visible X-contours, transverse CvContours\n"
                                        "or tranverse Contours in the model."));
    if (!cuts)
        return refuse(2, QStringLiteral("The X-contours, transverse CvContours\n"
                                        "or tranverse Contours in the model\n do not cut any surfaces."));

    // The view's station file: a new name of our own in the temporary
    // folder, made exclusively so that nobody else's file is taken over.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/~VZFXXXXXX.3DA"));
    file.setAutoRemove(false);
    if (!file.open()) {
        const QString text = QStringLiteral("Can't open file %1 for output.\n Creation of offsets aborted.")
                                 .arg(file.fileTemplate());
        if (st.automation)
            st.result = KX_ERR_OPEN_FILE;
        else
            plat::MessageBox(text);
        return 1;
    }
    const QString name = file.fileName();
    file.close();

    if (st.automation) {
        st.fileName = name;
        st.chosen = true;
        return 0;
    }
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
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &COffsetsDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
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
        plat::MessageBox(QStringLiteral("Please enter a number."), {}, plat::MB_ICONWARNING, this);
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
        plat::MessageBox(QStringLiteral("Tolerance must be greater than or equal to zero."), {},
                         plat::MB_ICONWARNING, this);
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
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CShipLinesDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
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
        plat::MessageBox(QStringLiteral("Please enter a number."), {}, plat::MB_ICONWARNING, this);
        return false;
    }
    if (!ParseStrictReal(m_colorEdit->text(), colour) || colour != static_cast<int>(colour)) {
        plat::MessageBox(QStringLiteral("Please enter an integer."), {}, plat::MB_ICONWARNING, this);
        return false;
    }
    if (colour < 0 || colour > 15) {
        plat::MessageBox(QStringLiteral("Please enter an integer between 0 and 15."), {},
                         plat::MB_ICONWARNING, this);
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
