/*
 * Imports a DXF file into the active model, from the choice of file to the messages at the end.
 * OnFileImportDxf loads the settings kept with the document into the dialog, stores them again
 * after OK and passes them to RunDxfImport, which calls the kernel and records the outcome as one
 * edit. The dialog works on its own members, so Cancel leaves the settings alone. Kinds travel as
 * five bits, and the layer as text that starts with its number; both are packed and unpacked in
 * the same order here. The return codes of RunDxfImport decide which message is shown.
 */
#include "dialogs/import_dxf_dlg.h"

#include "document/doc_host.h"
#include "commands/command_table.h"
#include "dialogs/range_prompts.h"
#include "document/doc_host.h"
#include "document/edit_transaction.h"
#include "document/vzf_doc.h"

#include <kxkernel/access.h>
#include <kxkernel/dxf.h>
#include <kxkernel/entity_ids.h>
#include <kxkernel/model.h>
#include <kxkernel/object.h>

#include <platform/message_box.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <unordered_set>

namespace {

// The document's settings live in a child object of the document, made on
// first use, so that they go with it.
class DxfImportSettingsHolder : public QObject {
public:
    // The document as parent deletes the holder along with itself.
    explicit DxfImportSettingsHolder(QObject *parent) : QObject(parent) {}
    DxfImportSettings settings;
};

// The kind boxes in the bit order of the document's flags.
const char *const kKindLabels[5] = {"POINTs", "LINEs", "ARCs, CIRCLEs", "POLYLINEs", "SPLINEs"};

// The colours the importer gives points, lines, curves and surfaces.
const int kDxfColours[10] = {14, 6, 11, 2, 0, 0, 0, 0, 0, 0};

QString FullName(kx_OBJ o) {
    char buf[512] = "";
    kx_GetObjectFullName(o, buf);
    return QString::fromLatin1(buf);
}

// Takes the whole trimmed text or nothing: "1.5 " gives 1.5, while "1.5x" and an empty text fail
// and leave *value as it was.
bool StrictReal(const QString &text, double *value) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok) *value = v;
    return ok;
}

// The layer prompt, which offers the model's named layers.
bool AskLayer(kx_MODEL model, int &layer) {
    // Both ends belong to the range, so layers 0 and 255 are accepted.
    const CIntegerRangeCheck check(ctInclusive, 0, ctInclusive, 255);
    return PromptForLayer(model, layer, &check, "Layer");
}

} // namespace

// The reference stays good as long as the document lives, and changes made through it are what the
// next import starts from.
DxfImportSettings &DxfImportSettingsOf(CVzfDoc &doc) {
    // The holder declares no Q_OBJECT, so qobject_cast could not tell it from other children;
    // dynamic_cast can.
    for (QObject *child : doc.children())
        if (auto *holder = dynamic_cast<DxfImportSettingsHolder *>(child)) return holder->settings;
    return (new DxfImportSettingsHolder(&doc))->settings;
}

// Layer 5 named Deck gives "5. Deck". The number must stay in front of the first dot, because
// OnLayer and OnFileImportDxf read it back from there. Without a model the name is left empty.
QString DxfLayerText(kx_MODEL model, int layer) {
    char name[256] = "";
    if (model) kx_GetLayerName(model, layer, name);
    return QStringLiteral("%1. %2").arg(layer).arg(QString::fromLatin1(name));
}

// Returns a reference to the stored function pointer, so an assignment to LayerPrompt() replaces
// the prompt for every dialog of this class.
bool (*&CImportDXFDlg::LayerPrompt())(kx_MODEL model, int &layer) {
    static bool (*prompt)(kx_MODEL, int &) = AskLayer;
    return prompt;
}

// Only builds the controls; their values come in ToControls at the first show, after the caller
// has set the members.
CImportDXFDlg::CImportDXFDlg(kx_MODEL model, QWidget *parent) : QDialog(parent), m_model(model) {
    setWindowTitle(QStringLiteral("Import DXF - Options"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *entities = new QGroupBox(QStringLiteral("AutoCAD Entities"), this);
    auto *kinds = new QVBoxLayout(entities);
    for (int bit = 0; bit < 5; ++bit) {
        m_kinds[bit] = new QCheckBox(QString::fromLatin1(kKindLabels[bit]), entities);
        m_kinds[bit]->setObjectName(QString::fromLatin1(kKindLabels[bit]));
        kinds->addWidget(m_kinds[bit]);
    }
    top->addWidget(entities);
    auto *right = new QGridLayout;
    int row = 0;
    right->addWidget(new QLabel(QStringLiteral("Insert Frame"), this), row, 0);
    m_frames = new QComboBox(this);
    m_frames->setObjectName(QStringLiteral("InsertFrame"));
    m_frames->setMinimumContentsLength(24);
    // row moves on with the last widget of each grid row, so a label and its edit share one row.
    right->addWidget(m_frames, row++, 1, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("Point merging tolerance"), this), row, 0);
    m_tolEdit = new QLineEdit(this);
    m_tolEdit->setObjectName(QStringLiteral("Tolerance"));
    right->addWidget(m_tolEdit, row++, 1, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("Scale factor"), this), row, 0);
    m_scaleEdit = new QLineEdit(this);
    m_scaleEdit->setObjectName(QStringLiteral("Scale"));
    right->addWidget(m_scaleEdit, row++, 1, 1, 2);
    m_layerButton = new QPushButton(QStringLiteral("Layer"), this);
    m_layerButton->setObjectName(QStringLiteral("Layer"));
    // Keeps Enter for OK when the focus is in one of the edits.
    m_layerButton->setAutoDefault(false);
    right->addWidget(m_layerButton, row, 0);
    m_layerEdit = new QLineEdit(this);
    m_layerEdit->setObjectName(QStringLiteral("LayerText"));
    m_layerEdit->setReadOnly(true);
    right->addWidget(m_layerEdit, row++, 1, 1, 2);
    m_framePoints = new QCheckBox(QStringLiteral("Make FrameAbsPts"), this);
    m_framePoints->setObjectName(QStringLiteral("MakeFrameAbsPts"));
    right->addWidget(m_framePoints, row, 0);
    m_colours = new QCheckBox(QStringLiteral("Preserve ACAD colors"), this);
    m_colours->setObjectName(QStringLiteral("PreserveColors"));
    right->addWidget(m_colours, row++, 1);
    top->addLayout(right);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Input file:"), this));
    m_fileEdit = new QLineEdit(this);
    m_fileEdit->setObjectName(QStringLiteral("InputFile"));
    m_fileEdit->setReadOnly(true);
    m_fileEdit->setMaxLength(260);
    layout->addWidget(m_fileEdit);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    connect(m_layerButton, &QPushButton::clicked, this, &CImportDXFDlg::OnLayer);
}

void CImportDXFDlg::showEvent(QShowEvent *event) {
    // A dialog can get further show events, for example when its window is restored; filling the
    // controls again would throw away what the user has entered.
    if (!m_shown) {
        m_shown = true;
        ToControls();
    }
    QDialog::showEvent(event);
}

// Copies the members into the controls; accept is the way back. The order of the flags must match
// kKindLabels, since the index picks both the box and its caption.
void CImportDXFDlg::ToControls() {
    const int flags[5] = {m_points, m_lines, m_arcs, m_polylines, m_splines};
    for (int bit = 0; bit < 5; ++bit)
        m_kinds[bit]->setChecked(flags[bit] != 0);
    m_framePoints->setChecked(m_makeFramePoints != 0);
    m_colours->setChecked(m_preserveColours != 0);
    m_layerEdit->setText(m_layer);
    // Fifteen significant digits show 0.1 as 0.1, without the binary rounding tail. accept reads
    // this text back, so any digits beyond these are dropped at OK.
    m_tolEdit->setText(QString::number(m_tolerance, 'g', 15));
    m_scaleEdit->setText(QString::number(m_scale, 'g', 15));
    // Cut to the edit's maximum length. This is for display only: the import uses the path held by
    // OnFileImportDxf.
    m_fileEdit->setText(m_inputFile.left(260));
    // The default object, then every frame and point of the model, sorted.
    QStringList names;
    if (m_model)
        for (kx_OBJ o = kx_GetModelFirstObj(m_model); o; o = kx_GetObjectNextObj(o)) {
            const int cls = kx_GetObjectClass(o);
            if (cls == KX_CLASS_FRAME || cls == KX_CLASS_POINT) names << FullName(o);
        }
    names << QString::fromLatin1(kx_DEFAULTOBJECT_NAME);
    names.sort();
    m_frames->clear();
    m_frames->addItems(names);
    // A name that is not in the list gives -1, which leaves the box with no choice, and accept
    // then reads an empty name.
    const int at = m_frames->findText(m_insertFrame);
    m_frames->setCurrentIndex(at);
}

void CImportDXFDlg::OnLayer() {
    // "5. Deck" gives 5; a text without a leading number gives 0. The prompt starts from this
    // layer, and when it is cancelled the text stays unchanged.
    int layer = m_layer.section(QLatin1Char('.'), 0, 0).trimmed().toInt();
    if (!LayerPrompt()(m_model, layer)) return;
    m_layer = DxfLayerText(m_model, layer);
    m_layerEdit->setText(m_layer);
}

// Both numbers are checked before any member is written, so a refused OK changes nothing in the
// members.
void CImportDXFDlg::accept() {
    // The numbers are read strictly: a text that is no number keeps the
    // dialog open on its edit.
    for (QLineEdit *edit : {m_tolEdit, m_scaleEdit}) {
        double v = 0;
        if (!StrictReal(edit->text(), &v)) {
            platform::MessageBox(QString::fromLatin1(kNotANumberText), windowTitle(),
                                 platform::MB_OK | platform::MB_ICONWARNING, this);
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    StrictReal(m_tolEdit->text(), &m_tolerance);
    StrictReal(m_scaleEdit->text(), &m_scale);
    // Same order as in ToControls. The flags are stored as exactly 0 or 1, which OnFileImportDxf
    // needs when it shifts them into bits.
    int *flags[5] = {&m_points, &m_lines, &m_arcs, &m_polylines, &m_splines};
    for (int bit = 0; bit < 5; ++bit)
        *flags[bit] = m_kinds[bit]->isChecked() ? 1 : 0;
    m_makeFramePoints = m_framePoints->isChecked() ? 1 : 0;
    m_preserveColours = m_colours->isChecked() ? 1 : 0;
    m_insertFrame = m_frames->currentText();
    m_layer = m_layerEdit->text();
    QDialog::accept();
}

// Returns the kernel's code: 1 when nothing in the file can be imported, 2 when it is no DXF file,
// 3 when it could not be opened or read to its end. A document without a model also gives 3.
int RunDxfImport(CVzfDoc &doc, const QString &path, const DxfImportSettings &settings) {
    kx_MODEL model = doc.Model();
    if (!model) return 3;
    // An empty name, or one that no longer exists in the model, falls back to the default object.
    kx_OBJ frame = settings.insertFrame.isEmpty()
                       ? nullptr
                       : kx_GetObjectFromName(model, settings.insertFrame.toLatin1().constData());
    // Remembers which objects were there before, because the return code 3 alone does not tell
    // whether something came in.
    std::unordered_set<kx_OBJ> before;
    for (kx_OBJ o = kx_GetModelFirstObj(model); o; o = kx_GetObjectNextObj(o))
        before.insert(o);
    int rc = 0;
    {
        // The busy state covers the kernel call alone and ends with this block.
        BusyScope busy(doc.Host());
        rc = kx_ImportDXF(model, QFile::encodeName(path).constData(), frame ? frame : kx_DEFAULTOBJECT,
                          settings.kinds, settings.layer, settings.tolerance, settings.makeFramePoints,
                          settings.preserveColours, settings.scale, kDxfColours);
    }
    if (rc == 1 || rc == 2) return rc;
    bool made = false;
    // Stops at the first object that was not there before; one is enough to show that the model
    // has changed.
    for (kx_OBJ o = kx_GetModelFirstObj(model); o && !made; o = kx_GetObjectNextObj(o))
        made = !before.count(o);
    // A file that could not be read to its end keeps what came in before,
    // as one change that can be undone.
    if (rc == 3 && !made) return rc;
    kx_UpdateExtents(model);
    EditTransaction change(doc, QStringLiteral("Imported DXF file: %1").arg(path), HINT_MODEL_CHANGED);
    // Which objects are new was not collected, so the whole model is marked as touched.
    change.TouchAll();
    change.Commit();
    return rc;
}

void OnFileImportDxf(CVzfDoc &doc, QWidget *mainWindow) {
    kx_MODEL model = doc.Model();
    if (!model) return;
    FileChoice choice;
    choice.save = false;
    choice.title = QStringLiteral("Select a file");
    choice.suggested = QStringLiteral("*.DXF");
    choice.filters = {{QStringLiteral("DXF files"), QStringLiteral("*.DXF;*.dxf")}};
    choice.defaultExt = QStringLiteral("DXF");
    const QString path = doc.Host().ChooseFile(choice);
    if (path.isEmpty()) return;

    // A reference into the document's own settings: nothing may be written through it until the
    // dialog has been accepted.
    DxfImportSettings &settings = DxfImportSettingsOf(doc);
    CImportDXFDlg dlg(model, mainWindow);
    // One bit for each kind, from points in bit 0 to splines in bit 4: k = 21 (binary 10101)
    // checks points, arcs and splines.
    const int k = settings.kinds;
    dlg.m_points = k & 1;
    dlg.m_lines = (k >> 1) & 1;
    dlg.m_arcs = (k >> 2) & 1;
    dlg.m_polylines = (k >> 3) & 1;
    dlg.m_splines = (k >> 4) & 1;
    dlg.m_makeFramePoints = settings.makeFramePoints;
    dlg.m_preserveColours = settings.preserveColours;
    dlg.m_tolerance = settings.tolerance;
    dlg.m_scale = settings.scale;
    dlg.m_inputFile = path;
    // The insert frame: one selected point or frame; the default object for
    // one selected object of another class; else the one remembered.
    kx_OBJ frame = settings.insertFrame.isEmpty()
                       ? nullptr
                       : kx_GetObjectFromName(model, settings.insertFrame.toLatin1().constData());
    // A single selected object overrides the remembered frame, even when its class does not fit
    // and the default object is taken. With none or several selected, the remembered frame stays.
    if (doc.GetCurrentSelectionSetSize() == 1) {
        kx_OBJ o = doc.GetSelectedObject(0);
        const int cls = o ? kx_GetObjectClass(o) : 0;
        frame = cls == KX_CLASS_POINT || cls == KX_CLASS_FRAME ? o : nullptr;
    }
    dlg.m_insertFrame = frame ? FullName(frame) : QString::fromLatin1(kx_DEFAULTOBJECT_NAME);
    dlg.m_layer = DxfLayerText(model, settings.layer);
    if (dlg.exec() != QDialog::Accepted) return;

    // Packs the flags as they were unpacked: points, arcs and splines give 1 | 4 | 16 = 21. The
    // settings are stored before the import runs, so they are remembered even if it fails.
    settings.kinds = dlg.m_points | dlg.m_lines << 1 | dlg.m_arcs << 2 | dlg.m_polylines << 3 | dlg.m_splines << 4;
    settings.makeFramePoints = dlg.m_makeFramePoints;
    settings.preserveColours = dlg.m_preserveColours;
    settings.tolerance = dlg.m_tolerance;
    settings.scale = dlg.m_scale;
    // The box holds full names, and the last word is taken as the object's name. The default
    // object is stored as an empty name, and a name that the model does not know leaves the
    // earlier setting in place.
    const QString chosen = dlg.m_insertFrame.section(QLatin1Char(' '), -1);
    if (chosen == QLatin1String(kx_DEFAULTOBJECT_NAME))
        settings.insertFrame.clear();
    else if (kx_GetObjectFromName(model, chosen.toLatin1().constData()))
        settings.insertFrame = chosen;
    settings.layer = dlg.m_layer.section(QLatin1Char('.'), 0, 0).trimmed().toInt();

    const int rc = RunDxfImport(doc, path, settings);
    // Entities the import left out, each with its reason.
    QString notes;
    // The first call, without a buffer, gives the length; the second fills a buffer one byte
    // longer to hold the closing zero. For n = 10 that is 11 bytes, of which 10 are decoded.
    if (const int n = kx_GetDXFImportNotes(nullptr, 0); n > 0) {
        QByteArray text(n + 1, '\0');
        kx_GetDXFImportNotes(text.data(), size_t(text.size()));
        notes = QString::fromUtf8(text.constData(), n).trimmed();
    }
    // Codes 1 and 2 end here, before the zoom, as RunDxfImport made no edit for them.
    if (rc == 1) {
        QString told = QStringLiteral("File contains no DXF entities that can be imported.");
        if (!notes.isEmpty())
            told += QStringLiteral("\n") + notes;
        doc.Host().Tell(told);
        return;
    }
    if (rc == 2) {
        doc.Host().Tell(QStringLiteral("%1 not recognized as a DXF file.").arg(path));
        return;
    }
    // A file that opened but held a value that could not be read (a number
    // that is no finite number) is named as such; what came before stays.
    if (rc == 3)
        doc.Host().Tell(QFileInfo(path).isFile() ? QStringLiteral("Error reading DXF file %1").arg(path)
                                                 : QStringLiteral("Could not open file %1").arg(path));
    else if (!notes.isEmpty())
        doc.Host().Tell(notes);
    // View/Zoom All once the dialog has gone.
    QTimer::singleShot(0, mainWindow, [] {
        // mainWindow is the timer's context object, so the call is dropped if the window is
        // destroyed before the event loop gets to it.
        CommandCall call;
        CommandTable::Program().Run(32940, call);
    });
}

void BindImportDxfCommand(DocHost &host) {
    // The active document is looked up at each call, not when binding. The host is captured by
    // reference and must outlive the binding.
    CommandTable::Program().Bind(QStringLiteral("File/Import/DXF"), [&host](CommandCall &call) {
        if (CVzfDoc *d = host.ActiveDocument())
            OnFileImportDxf(*d, host.DialogParent());
        else
            call.Fail(kCommandNeedsModel);
    });
}
