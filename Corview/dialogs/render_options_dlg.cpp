/*
 * Builds the Rendering Options dialog, moves its values between the widgets and m_values, and
 * stores them as program defaults on request. The constructor ties the input widgets to the fields
 * of m_values through m_binders; Load then fills the widgets, and Exchange reads them back and
 * checks them. RunRenderOptionsDialog shows the order the code needs: construct, assign m_values,
 * then exec, which loads the widgets before showing. OK and Make Default both go through Exchange,
 * so neither gets past a refused field.
 */
#include "dialogs/render_options_dlg.h"

#include "document/program_settings.h"
#include "document/render_colors.h"
#include <platform/profile.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// RunRenderOptionsDialog tells an accepted change from an accepted unchanged set by this
// comparison. A field added to RenderOptions must be added here too, or a change to it alone would
// be reported as 1, unchanged.
bool RenderOptions::operator==(const RenderOptions &o) const {
    return monochrome == o.monochrome && monochromeColour == o.monochromeColour &&
           background[0] == o.background[0] && background[1] == o.background[1] &&
           background[2] == o.background[2] && lightLat == o.lightLat && lightLon == o.lightLon &&
           showContours == o.showContours && showSnakes == o.showSnakes && showCurves == o.showCurves &&
           showMesh == o.showMesh && transparent == o.transparent;
}

CRendOptDlg::CRendOptDlg(QWidget *parent, ProgramSettings *settings, platform::Profile *profile)
    : QDialog(parent), m_settings(settings), m_profile(profile) {
    setWindowTitle(QStringLiteral("Rendering Options"));
    auto *layout = new QVBoxLayout(this);

    auto *colours = new QGroupBox(QStringLiteral("Surface colors"));
    auto *cl = new QHBoxLayout(colours);
    m_objectColours = new QRadioButton(QStringLiteral("Wireframe colors"));
    m_monoButton = new QRadioButton(QStringLiteral("Monochrome"));
    m_colourLabel = new QLabel(QStringLiteral("Color"));
    m_colourEdit = new QLineEdit;
    cl->addWidget(m_objectColours);
    cl->addWidget(m_monoButton);
    cl->addWidget(m_colourLabel);
    cl->addWidget(m_colourEdit);
    layout->addWidget(colours);
    // The colour edit follows the radio buttons once one is clicked; both
    // start enabled.
    connect(m_objectColours, &QRadioButton::clicked, this, [this] {
        // clicked comes from the user's click and not from setChecked, so loading the values
        // leaves the edit and its label enabled or disabled as they were.
        m_colourEdit->setEnabled(false);
        m_colourLabel->setEnabled(false);
    });
    connect(m_monoButton, &QRadioButton::clicked, this, [this] {
        m_colourEdit->setEnabled(true);
        m_colourLabel->setEnabled(true);
    });

    auto *bg = new QGroupBox(QStringLiteral("Background color"));
    auto *bl = new QFormLayout(bg);
    QLineEdit *bgEdit[3];
    const char *bgLabels[3] = {"Red\t0-255", "Green\t0-255", "Blue\t0-255"};
    for (int i = 0; i < 3; ++i) {
        bgEdit[i] = new QLineEdit;
        bl->addRow(QString::fromLatin1(bgLabels[i]).replace(QLatin1Char('\t'), QLatin1Char(' ')), bgEdit[i]);
    }
    layout->addWidget(bg);

    auto *light = new QGroupBox(QStringLiteral("Lighting directions"));
    auto *ll = new QFormLayout(light);
    auto *latEdit = new QLineEdit, *lonEdit = new QLineEdit;
    ll->addRow(QStringLiteral("Latitude"), latEdit);
    ll->addRow(QStringLiteral("Longitude"), lonEdit);
    layout->addWidget(light);

    auto *contours = new QCheckBox(QStringLiteral("Show contours"));
    auto *snakes = new QCheckBox(QStringLiteral("Show snakes "));
    auto *curves = new QCheckBox(QStringLiteral("Show curves"));
    auto *mesh = new QCheckBox(QStringLiteral("Show mesh lines"));
    auto *transparent = new QCheckBox(QStringLiteral("Transparent"));
    for (QCheckBox *c : {contours, snakes, curves, mesh, transparent})
        layout->addWidget(c);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // ActionRole keeps the button out of accepted and rejected: a click runs OnMakeDefault and the
    // dialog stays open.
    QPushButton *makeDefault = buttons->addButton(QStringLiteral("Make &Default"), QDialogButtonBox::ActionRole);
    connect(makeDefault, &QPushButton::clicked, this, [this] { OnMakeDefault(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &CRendOptDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The bindings are made while m_values still holds its defaults; the caller assigns the real
    // values later and Load carries them over. The order of the two buttons matters: the first
    // stands for 0, object colours, the second for 1.
    m_binders.Choice({m_objectColours, m_monoButton}, m_values.monochrome);
    m_binders.Integer(m_colourEdit, m_values.monochromeColour, 0, 255);
    for (int i = 0; i < 3; ++i)
        m_binders.Integer(bgEdit[i], m_values.background[i], 0, 255);
    m_binders.Integer(latEdit, m_values.lightLat, -90, 90);
    // Longitude takes a full turn either way, so -90 and 270 are both accepted for the same
    // direction.
    m_binders.Integer(lonEdit, m_values.lightLon, -360, 360);
    m_binders.Check(contours, m_values.showContours);
    m_binders.Check(snakes, m_values.showSnakes);
    m_binders.Check(curves, m_values.showCurves);
    m_binders.Check(mesh, m_values.showMesh);
    m_binders.Check(transparent, m_values.transparent);
}

void CRendOptDlg::Load() { m_binders.ToWidgets(); }

bool CRendOptDlg::Exchange(bool quiet) { return m_binders.FromWidgets(this, quiet); }

int CRendOptDlg::exec() {
    Load();
    return QDialog::exec();
}

void CRendOptDlg::accept() {
    if (Exchange()) QDialog::accept();
}

bool CRendOptDlg::OnMakeDefault() {
    // Reads the widgets first, as the defaults are taken from m_values. Cancelling afterwards does
    // not take the defaults back, though RunRenderOptionsDialog then leaves the view's own options
    // alone.
    if (!Exchange()) return false;
    const RenderOptions &v = m_values;
    // Maps a byte to the 0 to 1 range of the stored colour parts: 0 gives 0, 51 gives 0.2 and 255
    // gives 1.
    auto component = [](int byte) { return float(byte) * (1.0f / 255.0f); };
    if (m_settings) {
        m_settings->renderMonochrome = v.monochrome != 0;
        m_settings->renderMonochromeColor = v.monochromeColour;
        m_settings->renderBkRed = component(v.background[0]);
        m_settings->renderBkGreen = component(v.background[1]);
        m_settings->renderBkBlue = component(v.background[2]);
        m_settings->renderLightLat = v.lightLat;
        m_settings->renderLightLon = v.lightLon;
        m_settings->renderContours = v.showContours;
        m_settings->renderSnakes = v.showSnakes;
        m_settings->renderCurves = v.showCurves;
        m_settings->renderMeshes = v.showMesh;
    }
    // Transparency is not among the fields set in m_settings, so its default is set even when
    // m_settings is null.
    SetRenderTransparentDefault(v.transparent);
    if (m_profile) {
        const QString d = QStringLiteral("Display");
        // Three decimals keep neighbouring bytes apart, since one step is about 0.0039: 127 is
        // written as 0.498 and 128 as 0.502.
        auto fraction = [&](int byte) { return QString::asprintf("%.3f", double(component(byte))); };
        m_profile->writeYesNo(d, QStringLiteral("RenderMonochrome"), v.monochrome != 0);
        m_profile->writeInt(d, QStringLiteral("RenderMonochromeColor"), v.monochromeColour);
        m_profile->writeYesNo(d, QStringLiteral("RenderContours"), v.showContours);
        m_profile->writeYesNo(d, QStringLiteral("RenderSnakes"), v.showSnakes);
        m_profile->writeYesNo(d, QStringLiteral("RenderCurves"), v.showCurves);
        m_profile->writeYesNo(d, QStringLiteral("RenderMeshes"), v.showMesh);
        m_profile->writeYesNo(d, QStringLiteral("RenderTransparent"), v.transparent);
        m_profile->writeString(d, QStringLiteral("RenderBkRed"), fraction(v.background[0]));
        m_profile->writeString(d, QStringLiteral("RenderBkGreen"), fraction(v.background[1]));
        m_profile->writeString(d, QStringLiteral("RenderBkBlue"), fraction(v.background[2]));
        m_profile->writeString(d, QStringLiteral("RenderLightLat"), QString::asprintf("%d", v.lightLat));
        m_profile->writeString(d, QStringLiteral("RenderLightLon"), QString::asprintf("%d", v.lightLon));
        m_profile->sync();
    }
    return true;
}

int RunRenderOptionsDialog(QWidget *parent, RenderOptions &options, ProgramSettings *settings,
                           platform::Profile *profile) {
    CRendOptDlg dlg(parent, settings, profile);
    dlg.m_values = options;
    if (dlg.exec() != QDialog::Accepted) return 0;
    // Compared before options is overwritten; after the assignment the two would match and 2 could
    // not be returned.
    const int result = dlg.m_values == options ? 1 : 2;
    options = dlg.m_values;
    return result;
}
