/*
 * Turns numeric command identifiers into buttons: fixed tables list the commands, CommandIcon
 * paints their pictures, and the bars show them and hand clicks back through onCommand. Two kinds
 * of number are in play: CPaletteBar::SetButtons takes row numbers of ToolbarTable, as
 * ReadButtonList reads them from the profile, while CVZFToolBar::SetButtons takes the command
 * identifiers themselves. A CVZFToolBar keeps its layout in its actions; Layout reads it back, and
 * SaveLayout and RestoreLayout carry it to and from the settings as text. CToolbarCustomizeDlg
 * edits a copy of that layout in a list and rebuilds the bar after each edit. Its Reset relies on
 * OnCustomize having saved the layout before the dialog runs.
 */
#include "app/toolbars.h"

#include "app/program_help.h"

#include <platform/message_box.h>
#include <platform/profile.h>

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>
#include <map>

// A row's position is the number that button lists use, so inserting or reordering rows changes
// what existing lists mean: entry 1 is command 57600 and entry 6 is 32774. Rows 0 and 67 are
// separators. ReadButtonList has the last index, 67, written into its range check, so the two must
// change together.
const std::vector<ToolbarRow> &ToolbarTable() {
    static const std::vector<ToolbarRow> rows = {
        {0, ""},
        {57600, "File/New"},
        {57601, "File/Open"},
        {57603, "File/Save"},
        {57643, "Edit/Undo"},
        {57644, "Edit/Redo"},
        {32774, "Edit/Attributes"},
        {32934, "Delete the selection set"},
        {32933, "Show the selection set"},
        {33017, "Show all"},
        {33018, "Show points"},
        {33020, "Show supports"},
        {33021, "Show dependents"},
        {32932, "Hide the selection set"},
        {33022, "Hide all"},
        {33023, "Hide points"},
        {33024, "Hide supports"},
        {33026, "Hide dependents"},
        {32799, "View/Wireframe"},
        {32801, "View/Render"},
        {32912, "Symmetry images on or off"},
        {32964, "Grid on or off"},
        {32940, "Zoom all"},
        {33128, "Zoom to selection"},
        {32777, "Zoom in"},
        {32778, "Zoom out"},
        {33000, "Previous view"},
        {32916, "Perspective"},
        {32915, "Orthographic"},
        {32772, "Camera up"},
        {32771, "Camera down"},
        {32775, "Camera right"},
        {32773, "Camera left"},
        {32795, "Pan up"},
        {32796, "Pan down"},
        {32794, "Pan right"},
        {32793, "Pan left"},
        {32803, "Clear the selection set"},
        {33032, "Current-layer-only filter on or off"},
        {33030, "Invert the class filters"},
        {32945, "Point filter"},
        {32944, "Curve filter"},
        {32947, "Snake filter"},
        {32946, "Surface filter"},
        {33140, "Solid filter"},
        {32948, "Contour filter"},
        {32952, "Plane filter"},
        {32949, "Frame filter"},
        {32950, "Graph filter"},
        {32953, "Relabel filter"},
        {32951, "Knot-list filter"},
        {32954, "Wireframe filter"},
        {33164, "Point name tags on or off"},
        {33165, "Curve name tags on or off"},
        {33167, "Surface name tags on or off"},
        {33207, "Solid name tags on or off"},
        {33195, "Plane name tags on or off"},
        {32961, "Orientation display"},
        {32976, "Angle"},
        {32977, "Distance"},
        {33035, "Set all snaps"},
        {33036, "Clear all snaps"},
        {33044, "Ortho dragging on or off"},
        {57650, "Window/Cascade"},
        {57651, "Window/Tile Horizontal"},
        {57652, "Window/Tile Vertical"},
        {57664, "Help/About"},
        {0, ""},
    };
    return rows;
}

// Holds the 66 commands of ToolbarTable and six that have no row there: 33227 and 33241 to 33245.
// Those six cannot be named by a row number, only by their command identifier, as in a layout
// saved by CVZFToolBar.
const std::vector<int> &MainToolbarCommands() {
    static const std::vector<int> ids = {
        57600, 57601, 57603, 57643, 57644, 32774, 32934, 32933, 33017, 33018, 33020, 33021, 32932, 33022, 33023,
        33024, 33026, 32799, 32801, 32912, 32964, 32940, 33128, 32777, 32778, 33000, 32916, 32915, 32772, 32771,
        32775, 32773, 32795, 32796, 32794, 32793, 32803, 33032, 33030, 32945, 32944, 32947, 32946, 33140, 32948,
        32952, 32949, 32950, 32953, 32951, 32954, 33227, 33164, 33165, 33167, 33207, 33195, 32961, 32976, 32977,
        33241, 33242, 33243, 33244, 33245, 33035, 33036, 33044, 57650, 57651, 57652, 57664};
    return ids;
}

// Only the Surface entry sets the last flag, because Lofted Surface has a button of its own here.
// The identifiers also have entries in Pictures; CommandIcon draws the two letters given there,
// not the text in this table.
const std::vector<CreatePaletteButton> &CreatePaletteButtons() {
    static const std::vector<CreatePaletteButton> buttons = {
        {33094, "Point", "&Create/Point/3-D Point", false},
        {33095, "Bead", "&Create/Point/Bead", false},
        {33096, "Magnet", "&Create/Point/Magnet", false},
        {33097, "Ring", "&Create/Point/Ring", false},
        {33098, "Curve", "&Create/Curve", false},
        {33099, "Snake", "&Create/Snake", false},
        {33101, "Surface", "&Create/Surface", true},
        {33103, "Lofted Surface", "&Create/Surface/Lofted Surface", false},
        {33144, "Solid", "&Create/Solid", false},
        {33100, "Contours", "&Create/Contours", false},
        {33102, "Plane", "&Create/Plane", false},
    };
    return buttons;
}

// ---------------------------------------------------------------- pictures

namespace {

// Pan is drawn as Arrow with a bar behind the tail, and Hide as Show with a stroke across the eye,
// so each pair shares one case in CommandIcon.
enum class Glyph { Text, Arrow, Pan, Filter, Show, Hide };

// The colour is written as plain 0xRRGGBB with no alpha. That works because the QColor constructor
// taking a QRgb ignores alpha and gives an opaque colour; reading it with fromRgba would make the
// pictures invisible.
struct Picture {
    Glyph glyph;
    const char *text; // letters, or the arrow's direction "u", "d", "l", "r"
    QRgb colour;
};

// Covers the 72 commands of MainToolbarCommands and the 11 of CreatePaletteButtons. A command
// added to a table needs an entry here too, or its button shows a blank picture.
const std::map<int, Picture> &Pictures() {
    static const std::map<int, Picture> p = {
        {57600, {Glyph::Text, "N", 0x2060c0}},   {57601, {Glyph::Text, "O", 0x2060c0}},
        {57603, {Glyph::Text, "S", 0x2060c0}},   {57643, {Glyph::Arrow, "l", 0x806000}},
        {57644, {Glyph::Arrow, "r", 0x806000}},  {32774, {Glyph::Text, "A", 0x404040}},
        {32934, {Glyph::Text, "X", 0xc02020}},   {32933, {Glyph::Show, "S", 0x208020}},
        {33017, {Glyph::Show, "*", 0x208020}},   {33018, {Glyph::Show, ".", 0x208020}},
        {33020, {Glyph::Show, "v", 0x208020}},   {33021, {Glyph::Show, "^", 0x208020}},
        {32932, {Glyph::Hide, "S", 0xa02020}},   {33022, {Glyph::Hide, "*", 0xa02020}},
        {33023, {Glyph::Hide, ".", 0xa02020}},   {33024, {Glyph::Hide, "v", 0xa02020}},
        {33026, {Glyph::Hide, "^", 0xa02020}},   {32799, {Glyph::Text, "W", 0x004080}},
        {32801, {Glyph::Text, "R", 0x004080}},   {32912, {Glyph::Text, "|", 0x004080}},
        {32964, {Glyph::Text, "#", 0x004080}},   {32940, {Glyph::Text, "[]", 0x000000}},
        {33128, {Glyph::Text, "[s]", 0x000000}}, {32777, {Glyph::Text, "+", 0x000000}},
        {32778, {Glyph::Text, "-", 0x000000}},   {33000, {Glyph::Text, "<", 0x000000}},
        {32916, {Glyph::Text, "P", 0x600060}},   {32915, {Glyph::Text, "O", 0x600060}},
        {32772, {Glyph::Arrow, "u", 0x0050a0}},  {32771, {Glyph::Arrow, "d", 0x0050a0}},
        {32775, {Glyph::Arrow, "r", 0x0050a0}},  {32773, {Glyph::Arrow, "l", 0x0050a0}},
        {32795, {Glyph::Pan, "u", 0x008060}},    {32796, {Glyph::Pan, "d", 0x008060}},
        {32794, {Glyph::Pan, "r", 0x008060}},    {32793, {Glyph::Pan, "l", 0x008060}},
        {32803, {Glyph::Text, "C", 0xc02020}},   {33032, {Glyph::Filter, "L", 0x806000}},
        {33030, {Glyph::Filter, "~", 0x806000}}, {32945, {Glyph::Filter, "P", 0x806000}},
        {32944, {Glyph::Filter, "C", 0x806000}}, {32947, {Glyph::Filter, "K", 0x806000}},
        {32946, {Glyph::Filter, "S", 0x806000}}, {33140, {Glyph::Filter, "D", 0x806000}},
        {32948, {Glyph::Filter, "T", 0x806000}}, {32952, {Glyph::Filter, "L", 0x806000}},
        {32949, {Glyph::Filter, "F", 0x806000}}, {32950, {Glyph::Filter, "G", 0x806000}},
        {32953, {Glyph::Filter, "R", 0x806000}}, {32951, {Glyph::Filter, "N", 0x806000}},
        {32954, {Glyph::Filter, "W", 0x806000}}, {33227, {Glyph::Filter, "#", 0x806000}},
        {33164, {Glyph::Text, "tP", 0x207070}},  {33165, {Glyph::Text, "tC", 0x207070}},
        {33167, {Glyph::Text, "tS", 0x207070}},  {33207, {Glyph::Text, "tD", 0x207070}},
        {33195, {Glyph::Text, "tL", 0x207070}},  {32961, {Glyph::Text, "o", 0x404040}},
        {32976, {Glyph::Text, "<)", 0x404040}},  {32977, {Glyph::Text, "|-|", 0x404040}},
        {33241, {Glyph::Text, "A?", 0x600060}},  {33242, {Glyph::Text, "A>", 0x600060}},
        {33243, {Glyph::Text, "A.", 0x600060}},  {33244, {Glyph::Text, "@>", 0x600060}},
        {33245, {Glyph::Text, "@.", 0x600060}},  {33035, {Glyph::Text, "s+", 0x404040}},
        {33036, {Glyph::Text, "s-", 0x404040}},  {33044, {Glyph::Text, "+|", 0x404040}},
        {57650, {Glyph::Text, "=", 0x404040}},   {57651, {Glyph::Text, "||", 0x404040}},
        {57652, {Glyph::Text, "==", 0x404040}},  {57664, {Glyph::Text, "?", 0x2060c0}},
        {33094, {Glyph::Text, "Pt", 0x000080}},  {33095, {Glyph::Text, "Bd", 0x000080}},
        {33096, {Glyph::Text, "Mg", 0x000080}},  {33097, {Glyph::Text, "Rg", 0x000080}},
        {33098, {Glyph::Text, "Cv", 0x000080}},  {33099, {Glyph::Text, "Sn", 0x000080}},
        {33101, {Glyph::Text, "Sf", 0x000080}},  {33103, {Glyph::Text, "Lf", 0x000080}},
        {33144, {Glyph::Text, "So", 0x000080}},  {33100, {Glyph::Text, "Ct", 0x000080}},
        {33102, {Glyph::Text, "Pl", 0x000080}},
    };
    return p;
}

// Only the up arrow is defined; the other directions are quarter turns of it, and the bar is drawn
// inside the same rotation so that it stays behind the tail.
void DrawArrow(QPainter &p, const QString &dir, bool bar) {
    QPainterPath path;
    // An arrow pointing up in a 16 x 15 box, turned to its direction.
    path.moveTo(8, 2);
    path.lineTo(13, 8);
    path.lineTo(10, 8);
    path.lineTo(10, 13);
    path.lineTo(6, 13);
    path.lineTo(6, 8);
    path.lineTo(3, 8);
    path.closeSubpath();
    // Quarter turns clockwise, since y grows downwards in a QPainter. Any text other than "u", "r"
    // or "d" counts as left.
    const int turns = dir == QLatin1String("u") ? 0 : dir == QLatin1String("r") ? 1 : dir == QLatin1String("d") ? 2 : 3;
    p.save();
    // Turns about the middle of the 16 x 15 picture, not its corner. For "r" the tip at (8, 2)
    // lies 5.5 above the centre and lands 5.5 to its right, at (13.5, 7.5).
    p.translate(8, 7.5);
    p.rotate(90.0 * turns);
    p.translate(-8, -7.5);
    p.drawPath(path);
    if (bar) p.drawLine(3, 14, 13, 14);
    p.restore();
}

} // namespace

// Builds a new picture on each call; nothing is cached. As it paints on a QPixmap, the application
// object must exist first.
QIcon CommandIcon(int command) {
    QPixmap pix(16, 15);
    pix.fill(Qt::transparent);
    const auto &pictures = Pictures();
    const auto it = pictures.find(command);
    // An unknown command gets a transparent picture of the full size, so its button keeps the same
    // dimensions as its neighbours.
    if (it == pictures.end()) return QIcon(pix);
    const Picture &pic = it->second;
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor colour(pic.colour);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Longer labels get smaller letters to fit 16 pixels: "N" is set at 11, "tP" at 8 and "[s]" at
    // 7. Only the Text case draws with this size; Filter, Show and Hide set their own.
    font.setPixelSize(strlen(pic.text) > 2 ? 7 : strlen(pic.text) > 1 ? 8 : 11);
    font.setBold(true);
    p.setFont(font);
    switch (pic.glyph) {
    case Glyph::Arrow:
    case Glyph::Pan:
        p.setPen(QPen(colour.darker(150), 1));
        p.setBrush(colour);
        DrawArrow(p, QLatin1String(pic.text), pic.glyph == Glyph::Pan);
        break;
    case Glyph::Filter:
        // The class's letter beside a small funnel.
        p.setPen(QPen(colour, 1));
        p.setBrush(QColor(255, 225, 120));
        p.drawPolygon(QPolygonF({QPointF(8.5, 3.5), QPointF(15.5, 3.5), QPointF(13, 8), QPointF(13, 13.5),
                                 QPointF(11, 13.5), QPointF(11, 8)}));
        p.setPen(Qt::black);
        font.setPixelSize(11);
        // The painter holds its own copy of the font, so a changed size has no effect until the
        // font is set again.
        p.setFont(font);
        // The letter is centred in the left 9 pixels, because the funnel starts at x = 8.5.
        p.drawText(QRect(0, 0, 9, 15), Qt::AlignCenter, QLatin1String(pic.text));
        break;
    case Glyph::Show:
    case Glyph::Hide:
        // An eye, open or struck through, with what it concerns.
        p.setPen(QPen(colour, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1, 1, 14, 8));
        p.setBrush(colour);
        p.drawEllipse(QRectF(6, 3, 4, 4));
        // The stroke has to come before the pen turns black for the caption, so that it takes the
        // colour of the eye.
        if (pic.glyph == Glyph::Hide) p.drawLine(1, 10, 15, 0);
        p.setPen(Qt::black);
        font.setPixelSize(7);
        p.setFont(font);
        p.drawText(QRect(0, 8, 16, 7), Qt::AlignCenter, QLatin1String(pic.text));
        break;
    case Glyph::Text:
        p.setPen(QPen(colour.lighter(170), 1));
        p.setBrush(QColor(245, 245, 245));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 14), 2, 2);
        p.setPen(colour);
        p.drawText(QRect(0, 0, 16, 15), Qt::AlignCenter, QLatin1String(pic.text));
        break;
    }
    // Painting must be finished before the pixmap is copied into the icon; a pixmap should not be
    // copied while a painter is active on it.
    p.end();
    return QIcon(pix);
}

// ---------------------------------------------------------------- lists

bool ReadButtonList(const platform::Profile &profile, const QString &section, const QString &defaultText,
                    const QString &label, std::vector<int> &list) {
    // The list is emptied first, so what the caller had in it is lost even when the result is
    // false. What comes back are row numbers of ToolbarTable, which have to be translated to
    // commands before they go to CVZFToolBar::SetButtons.
    list.clear();
    QString text = profile.getString(section, QStringLiteral("Entries"), defaultText);
    // At most 255 characters are parsed. A longer text is cut after a message, and reading goes on
    // with what is left.
    if (text.size() >= 256) {
        text = text.left(255);
        platform::MessageBox(QStringLiteral("Error parsing ") + label + QStringLiteral(": Line too long. Truncating entry."));
    }
    // An entry that is present but empty is treated like a missing one.
    if (text.isEmpty()) text = defaultText;
    // Commas and blanks both separate, and empty pieces are skipped, so "3, 70 5" gives 3, 70 and
    // 5. Of these 70 is refused with a message and the list becomes 3, 5.
    for (const QString &piece : text.split(QRegularExpression(QStringLiteral("[, ]")), Qt::SkipEmptyParts)) {
        // A piece that does not start with a number gives 0, which is a separator row.
        const int v = std::atoi(piece.toLatin1().constData());
        // CPaletteBar::SetButtons indexes the table with these values and does not check them, so
        // this test is what keeps its index in range.
        if (v >= 0 && v <= 67)
            list.push_back(v);
        else
            platform::MessageBox(QStringLiteral("Index out of range in Application Settings (.INI) File\nIgnoring entry."));
    }
    // Reached when no piece was in range, or when the default text was empty as well.
    if (list.empty()) {
        platform::MessageBox(QStringLiteral("Couldn't load ") + label +
                             QStringLiteral("-- Application Settings (.INI) File is corrupt."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- bars

CVZFToolBar::CVZFToolBar(const QString &name, const QString &caption, QWidget *parent)
    : QToolBar(caption, parent), m_name(name) {
    // The name serves twice: as the object name, by which QMainWindow recognises a bar when it
    // saves and restores its state, and as the settings key of the layout. Two bars must not share
    // one.
    setObjectName(name);
    setIconSize(QSize(16, 15));
}

// Replaces the whole content of the bar, so an action obtained from ActionOf earlier is no longer
// on it and must be looked up again. textOf is asked while the buttons are built and must be set
// before this call; without it the buttons are labelled with their numbers.
void CVZFToolBar::SetButtons(const std::vector<int> &commands) {
    setUpdatesEnabled(false);
    clear();
    for (int command : commands) {
        if (command == 0) {
            addSeparator();
            continue;
        }
        QAction *a = addAction(CommandIcon(command), textOf ? textOf(command) : QString::number(command));
        // The command travels with the action; Layout and ActionOf read it from here.
        a->setData(command);
        // Neither bar puts a prompt into the status bar: the tooltip only.
        a->setStatusTip(QString());
        // onCommand is looked up at the click, so it may be set or replaced after the buttons
        // exist.
        connect(a, &QAction::triggered, this, [this, command] {
            if (onCommand) onCommand(command);
        });
    }
    setUpdatesEnabled(true);
}

// The inverse of SetButtons: passing the result back gives the same buttons and separators in the
// same order.
std::vector<int> CVZFToolBar::Layout() const {
    std::vector<int> ids;
    for (QAction *a : actions())
        ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
    return ids;
}

// A command can be on the bar more than once, since the dialog's Add copies entries; the first one
// is returned. Separators are skipped, so asking for 0 gives null.
QAction *CVZFToolBar::ActionOf(int command) const {
    for (QAction *a : actions())
        if (!a->isSeparator() && a->data().toInt() == command) return a;
    return nullptr;
}

// Writes command identifiers, not row numbers, joined by commas: New, a separator and Open become
// "57600,0,57601".
void CVZFToolBar::SaveLayout() const {
    QStringList ids;
    for (int id : Layout())
        ids << QString::number(id);
    QSettings(QStringLiteral("Norvane"), QStringLiteral("Vesmar")).setValue(m_name, ids.join(QLatin1Char(',')));
}

bool CVZFToolBar::RestoreLayout() {
    // The organisation, application and key must be the same as in SaveLayout, or the saved layout
    // is not found.
    const QString text = QSettings(QStringLiteral("Norvane"), QStringLiteral("Vesmar")).value(m_name).toString();
    // Returns before SetButtons, so the bar keeps the buttons it has.
    if (text.isEmpty()) return false;
    std::vector<int> ids;
    // The numbers are not checked against a table. A command without a picture still gets a
    // button, with a blank icon.
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.push_back(piece.toInt());
    SetButtons(ids);
    return true;
}

// The event stays accepted and is not passed to the base class, so the popup menu of a QMainWindow
// parent does not open as well.
void CVZFToolBar::contextMenuEvent(QContextMenuEvent *e) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Customize"), this, &CVZFToolBar::OnCustomize);
    menu.exec(e->globalPos());
}

void CVZFToolBar::OnCustomize() {
    // Must come before the dialog runs: each edit changes the bar at once, and this saved copy is
    // what Reset reads. Nothing is saved after the dialog closes, so its edits live only in the
    // bar until SaveLayout is called again.
    SaveLayout();
    CToolbarCustomizeDlg dlg(this, this);
    dlg.exec();
}

// Each list item keeps its command under Qt::UserRole, 0 for a separator; Apply reads only that
// value, never the item's text. The left list comes from m_savedButtons and does not change while
// the dialog is open.
CToolbarCustomizeDlg::CToolbarCustomizeDlg(CVZFToolBar *bar, QWidget *parent) : QDialog(parent), m_bar(bar) {
    setObjectName(QStringLiteral("ToolbarCustomizeDlg"));
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    m_available = new QListWidget;
    m_available->setObjectName(QStringLiteral("AvailableButtons"));
    m_current = new QListWidget;
    m_current->setObjectName(QStringLiteral("ToolbarButtons"));
    for (int id : bar->m_savedButtons) {
        auto *item = new QListWidgetItem(CommandIcon(id), bar->textOf ? bar->textOf(id) : QString::number(id));
        item->setData(Qt::UserRole, id);
        m_available->addItem(item);
    }
    Fill(bar->Layout());
    // Makes a button whose click runs the given edit on the list and then Apply, so the edits need
    // not touch the bar themselves. Apply runs even when an edit did nothing, which rebuilds the
    // same layout.
    auto button = [this](const char *text, std::function<void()> fn) {
        auto *b = new QPushButton(QLatin1String(text));
        // Keeps Enter from triggering an edit. Close is left with Qt's default behaviour in a
        // dialog, so Enter closes it.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, fn] {
            fn();
            Apply();
        });
        return b;
    };
    auto *add = button("Add ->", [this] {
        if (QListWidgetItem *item = m_available->currentItem()) {
            // Inserts after the current row, or at the end when there is none. The new row then
            // becomes current, so repeated Adds follow one another: from row 2 they land on rows
            // 3, 4 and 5.
            const int row = m_current->currentRow() < 0 ? m_current->count() : m_current->currentRow() + 1;
            // An item can belong to one list only, so a copy goes to the bar's list and the
            // original stays on offer.
            auto *copy = item->clone();
            m_current->insertItem(row, copy);
            m_current->setCurrentRow(row);
        }
    });
    auto *separator = button("Separator", [this] {
        auto *item = new QListWidgetItem(QStringLiteral("-"));
        item->setData(Qt::UserRole, 0);
        const int row = m_current->currentRow() < 0 ? m_current->count() : m_current->currentRow() + 1;
        m_current->insertItem(row, item);
        m_current->setCurrentRow(row);
    });
    auto *remove = button("<- Remove", [this] {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        if (m_current->currentRow() >= 0) delete m_current->takeItem(m_current->currentRow());
    });
    auto *up = button("Move Up", [this] {
        const int r = m_current->currentRow();
        // Covers both the top row and no selection, which is -1.
        if (r < 1) return;
        m_current->insertItem(r - 1, m_current->takeItem(r));
        m_current->setCurrentRow(r - 1);
    });
    auto *down = button("Move Down", [this] {
        const int r = m_current->currentRow();
        if (r < 0 || r + 1 >= m_current->count()) return;
        // The item is taken out before the insertion, so the rows below have already moved up.
        // From row 2, the old row 3 is now row 2, and inserting at 3 puts the item after it.
        m_current->insertItem(r + 1, m_current->takeItem(r));
        m_current->setCurrentRow(r + 1);
    });
    auto *reset = button("Reset", [this] {
        // Back to the layout the bar had when the dialog opened.
        m_bar->RestoreLayout();
        // Read from the bar rather than from the settings, so the list matches the bar even if
        // nothing was restored.
        Fill(m_bar->Layout());
    });
    auto *close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The help page's section on the bars.
    auto *help = new QPushButton(QStringLiteral("Help"));
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [this] { ShowProgramHelp(QStringLiteral("toolbars"), this); });
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {add, separator, remove, up, down, reset, close, help})
        buttons->addWidget(b);
    buttons->addStretch();
    // The widgets above were created without a parent; putting them into the dialog's layout makes
    // them its children, and they are deleted with it.
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_available);
    layout->addLayout(buttons);
    layout->addWidget(m_current);
}

// Rebuilds the right-hand list only and leaves the bar alone. Clearing it also drops the current
// row, so the next Add goes to the end.
void CToolbarCustomizeDlg::Fill(const std::vector<int> &layout) {
    m_current->clear();
    for (int id : layout) {
        auto *item = id ? new QListWidgetItem(CommandIcon(id), m_bar->textOf ? m_bar->textOf(id) : QString::number(id))
                        : new QListWidgetItem(QStringLiteral("-"));
        item->setData(Qt::UserRole, id);
        m_current->addItem(item);
    }
}

// The list is the master copy here: its rows, from top to bottom, become the bar's buttons from
// first to last.
void CToolbarCustomizeDlg::Apply() {
    std::vector<int> ids;
    for (int i = 0; i < m_current->count(); ++i)
        ids.push_back(m_current->item(i)->data(Qt::UserRole).toInt());
    m_bar->SetButtons(ids);
    if (auto *frame = qobject_cast<QMainWindow *>(m_bar->parentWidget())) frame->update();
}

// Qt::Tool makes the palette a window of its own even when it has a parent, which is why status
// tips need forwarding in event().
CPaletteBar::CPaletteBar(QWidget *parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("CameraPalette"));
    m_grid = new QGridLayout(this);
    m_grid->setSpacing(1);
    m_grid->setContentsMargins(2, 2, 2, 2);
}

void CPaletteBar::closeEvent(QCloseEvent *e) {
    QWidget::closeEvent(e);
    // The base class goes first, because only then is it known whether the close was accepted. A
    // close() from code also arrives here and calls onClosed; hide() does not.
    if (e->isAccepted() && onClosed) onClosed();
}

// Qt passes a status tip up through the parent widgets but stops at a window, so without this the
// prompt would end at the palette. With no parent, the base class handles it.
bool CPaletteBar::event(QEvent *e) {
    if (e->type() == QEvent::StatusTip && parentWidget())
        return QCoreApplication::sendEvent(parentWidget(), e);
    return QWidget::event(e);
}

// Each row must be a valid index of ToolbarTable, as ReadButtonList ensures. The old buttons are
// deleted at once, so this must not be called from onCommand, which runs inside a button's click.
void CPaletteBar::SetButtons(const std::vector<int> &rows, int columns) {
    for (QAction *a : m_actions)
        a->deleteLater();
    m_actions.clear();
    while (QLayoutItem *item = m_grid->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so both are deleted.
        delete item->widget();
        delete item;
    }
    // Avoids a division by zero in the grid position below.
    if (columns < 1) columns = 1;
    const auto &table = ToolbarTable();
    int pos = 0;
    for (int row : rows) {
        const int command = table[std::size_t(row)].command;
        if (command != 0) {
            auto *a = new QAction(CommandIcon(command), QLatin1String(table[std::size_t(row)].text), this);
            a->setData(command);
            // Unlike the two toolbars, the palette shows its buttons'
            // prompts in the status bar.
            a->setStatusTip(a->text());
            connect(a, &QAction::triggered, this, [this, command] {
                if (onCommand) onCommand(command);
            });
            auto *b = new QToolButton;
            b->setDefaultAction(a);
            b->setAutoRaise(true);
            b->setIconSize(QSize(16, 15));
            // The place comes from the running position: with 3 columns, position 4 is row 1,
            // column 1.
            m_grid->addWidget(b, pos / columns, pos % columns);
            m_actions.push_back(a);
        }
        // Separators count too and leave an empty cell: with 3 columns, rows 1, 0, 2 fill columns
        // 0 and 2. They add nothing to m_actions, so an index there is not a grid position.
        ++pos;
    }
    // Fits the window to the new set of buttons.
    adjustSize();
}
