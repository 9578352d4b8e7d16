/*
 * Asks for the options of the weight and hydrostatics reports, and binds the three Tools commands
 * that write reports and show them in views. A command first looks for an open view of its report;
 * failing that it calls the report writer, handing the two that take options a function that runs
 * the dialog. That function copies the options into the dialog's fields, exec() moves them into
 * the controls, and OK checks them and reads them back. Quiet calls skip the dialogs and keep the
 * options as they stand.
 */
#include "dialogs/analysis_dlgs.h"

#include "commands/command_table.h"
#include "document/doc_host.h"
#include "document/vzf_doc.h"
#include "views/report_view.h"

#include <kxkernel/kxkernel.h>
#include <platform/message_box.h>

#include <QCheckBox>
#include <QFile>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ------------------------------------------------------- Weight Schedule

CWtScheduleDlg::CWtScheduleDlg(CVzfDoc *doc, QWidget *parent) : QDialog(parent), m_doc(doc) {
    setWindowTitle(QStringLiteral("Weight Schedule Options"));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("Objects"), this);
    auto *grid = new QGridLayout(group);
    // A label's position is the scope number held in m_objects: 3 makes OnOK check the layer list,
    // and 4 is what the command falls back to. Reordering the labels would change the meaning of
    // the numbers passed in and out.
    const char *labels[5] = {"Selected objects", "Current layer", "Enabled layers", "Specified layers",
                             "Entire model"};
    for (int i = 0; i < 5; ++i) {
        m_radio[i] = new QRadioButton(QLatin1String(labels[i]), group);
        grid->addWidget(m_radio[i], i, 0);
    }
    m_layersEdit = new QLineEdit(group);
    m_layersEdit->setObjectName(QStringLiteral("layers"));
    auto *layersLabel = new QLabel(QStringLiteral("Layers"), group);
    layersLabel->setBuddy(m_layersEdit);
    // Grid row 3 is the row of the "Specified layers" button, so the edit stands beside the choice
    // it belongs to.
    grid->addWidget(layersLabel, 3, 1);
    grid->addWidget(m_layersEdit, 3, 2);
    layout->addWidget(group);
    m_momentsBox = new QCheckBox(QStringLiteral("Include Moments of Inertia"), this);
    layout->addWidget(m_momentsBox);
    auto *store = new QPushButton(QStringLiteral("Store Selection Set"), this);
    store->setObjectName(QStringLiteral("storeSelection"));
    // Keeps Enter from pressing this button when it merely has the focus; Enter then goes to the
    // dialog's default button.
    store->setAutoDefault(false);
    connect(store, &QPushButton::clicked, this, &CWtScheduleDlg::OnStoreSelectionSet);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CWtScheduleDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(store);
    row->addStretch();
    row->addWidget(buttons);
    layout->addLayout(row);
}

void CWtScheduleDlg::ShowCount(int count) {
    m_radio[0]->setText(QString::asprintf("Selected objects (%-d)", count));
}

// The fields reach the controls here and not in the constructor, so the caller can set them in
// between. An m_objects of -1 checks no button. The count first shown is that of the set already
// stored for the document, or 0 without a document.
int CWtScheduleDlg::exec() {
    for (int i = 0; i < 5; ++i)
        m_radio[i]->setChecked(i == m_objects);
    m_layersEdit->setText(m_layers);
    m_momentsBox->setChecked(m_includeMoments != 0);
    ShowCount(m_doc ? int(WeightScheduleObjects(m_doc).size()) : 0);
    return QDialog::exec();
}

// Only notes the wish and shows how many objects of the present selection would count. The
// document's stored set is replaced in OnOK, so Cancel after this button leaves it as it was.
void CWtScheduleDlg::OnStoreSelectionSet() {
    m_storeSelection = 1;
    ShowCount(m_doc ? CountWeightObjectsInSelection(m_doc) : 0);
}

// Reads the controls into the fields, then checks the layer text, but only for scope 3; under
// another scope the text is kept unchecked. A bad list returns without closing the dialog, and the
// next OK reads everything afresh. With no button checked m_objects stays -1.
void CWtScheduleDlg::OnOK() {
    m_objects = -1;
    for (int i = 0; i < 5; ++i)
        if (m_radio[i]->isChecked()) m_objects = i;
    m_layers = m_layersEdit->text();
    m_includeMoments = m_momentsBox->isChecked() ? 1 : 0;
    if (m_objects == 3) {
        const QByteArray text = m_layers.toLatin1();
        int start = 0, length = 0;
        if (kx_QualifyStringForIntList(text.constData(), 255, &start, &length) != 0) {
            // The reported range is cut to the text before mid() uses it. start must be clamped
            // first, since it sets the upper limit of length: for a text of 5 characters, start 7
            // and length 3 become 5 and 0, and the message quotes an empty string.
            start = std::clamp(start, 0, int(text.size()));
            length = std::clamp(length, 0, int(text.size()) - start);
            platform::MessageBox(QString::asprintf("Bad layer specification, starting with '%s'.\n",
                                                   text.mid(start, length).constData()),
                                 {}, platform::MB_ICONWARNING, this);
            m_layersEdit->setFocus();
            return;
        }
    }
    // Comes after the layer check, so an OK that is refused does not replace the stored set.
    if (m_storeSelection && m_doc) SetWeightScheduleObjects(m_doc);
    QDialog::accept();
}

// ------------------------------------------------------ Hydrostatic Inputs

CFlotanOptDlg::CFlotanOptDlg(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Hydrostatic Inputs"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Each row holds the address of a member pointer, so the loop below can create the edit and
    // store it in the member that DoDataExchange uses. The order here is the order on screen, not
    // the order in which the values are checked.
    struct Row {
        const char *label;
        QLineEdit **edit;
        const char *name;
    } rows[5] = {{"Specific Weight", &m_specificWeightEdit, "specificWeight"},
                 {"Z c. g.", &m_zcgEdit, "zcg"},
                 {"Sink", &m_sinkEdit, "sink"},
                 {"Trim (deg)", &m_trimEdit, "trim"},
                 {"Heel (deg)", &m_heelEdit, "heel"}};
    for (int i = 0; i < 5; ++i) {
        *rows[i].edit = new QLineEdit(this);
        (*rows[i].edit)->setObjectName(QLatin1String(rows[i].name));
        auto *label = new QLabel(QLatin1String(rows[i].label), this);
        label->setBuddy(*rows[i].edit);
        grid->addWidget(label, i, 0);
        grid->addWidget(*rows[i].edit, i, 1);
    }
    layout->addLayout(grid);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CFlotanOptDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int CFlotanOptDlg::exec() {
    DoDataExchange(false);
    return QDialog::exec();
}

namespace {

// A float in the C locale; false for anything else (the edit gets the focus).
bool ReadFloat(QWidget *dlg, QLineEdit *edit, float &out) {
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 3.4e38) {
        platform::MessageBox(QStringLiteral("Please enter a number."), {}, platform::MB_ICONWARNING, dlg);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    out = float(v);
    return true;
}

// Seven digits hide the noise of widening a float to double: 0.1f shows as 0.1 and not as
// 0.1000000015.
QString FloatText(float v) { return QString::number(double(v), 'g', 7); }

} // namespace

bool CFlotanOptDlg::DoDataExchange(bool save) {
    if (!save) {
        m_heelEdit->setText(FloatText(m_heel));
        m_sinkEdit->setText(FloatText(m_sink));
        m_specificWeightEdit->setText(FloatText(m_specificWeight));
        m_trimEdit->setText(FloatText(m_trim));
        m_zcgEdit->setText(FloatText(m_zcg));
        return true;
    }
    // The values are gathered in locals and stored together at the end, so a refused entry leaves
    // all five fields as they were.
    float heel = 0, sink = 0, sw = 0, trim = 0, zcg = 0;
    if (!ReadFloat(this, m_heelEdit, heel)) return false;
    // Both ends are allowed. The heel is read and checked before the other edits, so when several
    // entries are bad the heel is the one reported.
    if (heel < -180.0f || heel > 180.0f) {
        platform::MessageBox(QStringLiteral("Please enter a number between -180 and 180."), {},
                             platform::MB_ICONWARNING, this);
        m_heelEdit->setFocus();
        m_heelEdit->selectAll();
        return false;
    }
    if (!ReadFloat(this, m_sinkEdit, sink) || !ReadFloat(this, m_specificWeightEdit, sw) ||
        !ReadFloat(this, m_trimEdit, trim) || !ReadFloat(this, m_zcgEdit, zcg))
        return false;
    m_heel = heel;
    m_sink = sink;
    m_specificWeight = sw;
    m_trim = trim;
    m_zcg = zcg;
    return true;
}

void CFlotanOptDlg::accept() {
    if (DoDataExchange(true)) QDialog::accept();
}

// ------------------------------------------------------------- commands

void BindAnalysisCommands(DocHost &host, std::map<int, std::function<bool()>> &enablers) {
    CommandTable &t = CommandTable::Program();
    auto bind = [&t](const char *name, CommandHandler h) { t.Bind(QLatin1String(name), std::move(h)); };

    // A report already shown in a view of the document is brought to the
    // front and not computed again.
    auto shown = [](CVzfDoc *doc, const QString &file, const QString &title) {
        // Without a file name there is no view to look for. False sends the caller on to write the
        // report, and so does a view that OpenReportView fails to bring up.
        if (file.isEmpty()) return false;
        for (CDocView *v : doc->Views())
            if (auto *text = dynamic_cast<CFixedEditView *>(v); text && text->FileName() == file)
                return OpenReportView(doc, title, file) != nullptr;
        return false;
    };

    bind("Tools/Mass Properties", [shown](CommandCall &call) {
        CVzfDoc *doc = call.doc;
        const QString title = QStringLiteral("Mass Properties");
        if (shown(doc, AnalysisStateOf(doc).massReport, title)) return;
        QString name;
        if (!WriteMassPropertiesReport(doc, name)) return call.Fail(1);
        // The report follows the model while its view is open.
        if (CFixedEditView *view = OpenReportView(doc, title, name))
            view->FollowModel(RewriteMassPropertiesReport);
    });
    bind("Tools/Weight Schedule", [&host, shown](CommandCall &call) {
        CVzfDoc *doc = call.doc;
        const QString title = QStringLiteral("Weight Schedule");
        if (shown(doc, AnalysisStateOf(doc).weightReport, title)) return;
        QString name;
        // The function captures call and host by reference, so it is good only while this handler
        // runs. It returns false when the user cancels and leaves the options unchanged in that
        // case. A nonzero result of the writer becomes the command's error number.
        const int rc = WriteWeightScheduleReport(doc, name, [&host, doc, &call](WeightScheduleOptions &o) {
            // A quiet caller (automation) is asked nothing: the options
            // stand as they are.
            if (call.quiet) return true;
            CWtScheduleDlg dlg(doc, host.DialogParent());
            dlg.m_objects = o.scope;
            dlg.m_layers = o.layers;
            dlg.m_includeMoments = o.moments ? 1 : 0;
            if (dlg.exec() != QDialog::Accepted) return false;
            // No button checked (-1) is taken as 4, the entire model.
            o.scope = dlg.m_objects < 0 ? 4 : dlg.m_objects;
            o.layers = dlg.m_layers;
            o.moments = dlg.m_includeMoments != 0;
            return true;
        });
        if (rc != 0) return call.Fail(rc);
        if (CFixedEditView *view = OpenReportView(doc, title, name))
            view->FollowModel(RewriteWeightScheduleReport);
    });
    bind("Tools/Hydrostatics", [&host, shown](CommandCall &call) {
        CVzfDoc *doc = call.doc;
        // Tested before the search for an open view, so when hydrostatics is not available the
        // command fails even if its report is already on screen.
        if (!HydrostaticsAvailable(doc)) return call.Fail(1);
        const QString title = QStringLiteral("Hydrostatics");
        if (shown(doc, AnalysisStateOf(doc).hydroReport, title)) return;
        QString name;
        const int rc = WriteHydrostaticsReport(doc, name, [&host, &call](s_HydrostaticsInput &in) {
            if (call.quiet) return true;
            // The dialog works on copies of the five values; they go back into the input only
            // after OK, when heel and number format have been checked.
            CFlotanOptDlg dlg(host.DialogParent());
            dlg.m_specificWeight = in.specificWeight;
            dlg.m_zcg = in.zcg;
            dlg.m_sink = in.sink;
            dlg.m_trim = in.trim;
            dlg.m_heel = in.heel;
            if (dlg.exec() != QDialog::Accepted) return false;
            in.specificWeight = dlg.m_specificWeight;
            in.zcg = dlg.m_zcg;
            in.sink = dlg.m_sink;
            in.trim = dlg.m_trim;
            in.heel = dlg.m_heel;
            return true;
        });
        if (rc != 0) return call.Fail(rc);
        if (CFixedEditView *view = OpenReportView(doc, title, name))
            view->FollowModel(RewriteHydrostaticsReport);
    });
    // Asks for the active document at each call, so the answer follows a change of window; with no
    // document the command is disabled. host is held by reference and must outlive this entry of
    // the map.
    enablers[32939] = [&host] {
        CVzfDoc *d = host.ActiveDocument();
        return d && HydrostaticsAvailable(d);
    };
}
