/*
 * Moves the program's settings between the profile, the ProgramSettings structure and the smaller
 * ProgramOptions structure. ReadProgramSettings fills the settings, replacing certain unusable
 * values by defaults and reporting most of those replacements through a callback.
 * OptionsFromSettings copies out the part that can be edited, and ApplyProgramOptions compares the
 * edited copy with the settings and writes back what differs. Reading and writing must name the
 * same section and key for a setting, or a saved change is not found at the next start.
 */
#include "app/program_settings.h"

#include <platform/message_box.h>
#include <platform/profile.h>

#include <cstdlib>

namespace {
const QString kSettings = QStringLiteral("Settings");

struct Reader {
    // Held by reference, so a Reader must not outlive the profile it was made from.
    const platform::Profile &p;
    bool yes(const QString &sec, const char *key, const char *def) const {
        return p.getYes(sec, QLatin1String(key), QLatin1String(def));
    }
    double real(const QString &sec, const char *key, const char *def) const {
        return ProfileReal(p.getString(sec, QLatin1String(key), QLatin1String(def)));
    }
    int integer(const QString &sec, const char *key, int def) const {
        return p.getInt(sec, QLatin1String(key), def);
    }
    QString text(const QString &sec, const char *key, const char *def) const {
        return p.getString(sec, QLatin1String(key), QLatin1String(def));
    }
};
} // namespace

QString DisplaySection() { return QStringLiteral("Display"); }

// Reads the number at the start of the text and ignores the rest: "12.5mm" gives 12.5, "1,5" gives
// 1 and "abc" gives 0.0. Index i ends just past the last character that belongs to the number.
double ProfileReal(const QString &text) {
    // atof reads in the process locale; the profile is always C locale, so
    // parse with strtod_l-free code: QByteArray::toDouble stops at the first
    // bad character only when the whole text is a number, so take the
    // longest leading number ourselves.
    const QByteArray b = text.trimmed().toLatin1();
    int i = 0;
    const int n = b.size();
    if (i < n && (b[i] == '+' || b[i] == '-')) ++i;
    while (i < n && (isdigit(static_cast<unsigned char>(b[i])) != 0))
        ++i;
    if (i < n && b[i] == '.') {
        ++i;
        while (i < n && (isdigit(static_cast<unsigned char>(b[i])) != 0))
            ++i;
    }
    if (i < n && (b[i] == 'e' || b[i] == 'E')) {
        int j = i + 1;
        if (j < n && (b[j] == '+' || b[j] == '-')) ++j;
        if (j < n && (isdigit(static_cast<unsigned char>(b[j])) != 0)) {
            while (j < n && (isdigit(static_cast<unsigned char>(b[j])) != 0))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double v = b.left(i).toDouble(&ok);
    // Empty text, a lone sign and a value too large for a double also end as 0.0, so a caller
    // cannot tell a bad entry from a written zero.
    return ok ? v : 0.0;
}

// Fills s from the profile and carries on after a bad value, so one call can warn several times.
// warn is called without a test and must hold a function; its second argument carries message box
// flags, 0 for none.
void ReadProgramSettings(const platform::Profile &profile, ProgramSettings &s,
                         const std::function<void(const QString &, int)> &warn) {
    const Reader r{profile};
    const QString disp = DisplaySection();

    s.degreeIncrement = static_cast<float>(r.real(kSettings, "DegreeIncrement", "10.0"));
    // Zero means unreadable text or a written 0; both are refused.
    if (s.degreeIncrement == 0.0f) {
        warn(QStringLiteral("Could not parse DegreeIncrement in Application Settings (.INI) "
                            "file.\nUsing default (10.0 degrees)."),
             platform::MB_ICONWARNING);
        s.degreeIncrement = 10.0f;
    }
    s.hourglassOnPick = r.yes(kSettings, "HourglassOnPick", "yes");
    s.promptAfterDrag = r.yes(kSettings, "PromptAfterDrag", "yes");
    s.drawBezier = r.yes(kSettings, "DrawBezier", "yes");
    s.clickToClear = r.yes(kSettings, "ClickToClear", "no");
    s.ssDrag = r.yes(kSettings, "SSDrag", "no");
    s.statusMessageTime = r.integer(kSettings, "StatusMessageTime", 20);
    s.disableUndo = r.yes(kSettings, "DisableUndo", "no");
    s.newAtStartup = r.yes(kSettings, "NewAtStartup", "no");
    s.loadMaximized = r.yes(kSettings, "LoadMaximized", "yes");
    s.history = r.yes(kSettings, "History", "yes");
    s.beepOnError = r.yes(kSettings, "BeepOnError", "yes");
    s.beepOnLatRange = r.yes(kSettings, "BeepOnLatRange", "yes");
    s.beepOnFailFilter = r.yes(kSettings, "BeepOnFailFilter", "yes");
    s.singlePrompt = r.yes(kSettings, "SinglePrompt", "yes");
    s.confirmSingleDelete = r.yes(kSettings, "ConfirmSingleDelete", "yes");
    s.confirmMultipleDelete = r.yes(kSettings, "ConfirmMultipleDelete", "yes");
    s.statusBarNames = r.yes(kSettings, "StatusBarNames", "no");
    s.shipLinesRealLine = r.yes(disp, "ShipLinesRealLine", "yes");
    s.localLights = r.yes(disp, "LocalLights", "no");
    s.windowSelect = r.yes(kSettings, "WindowSelect", "yes");
    s.clickToClear = r.yes(kSettings, "ClickToClear", "no");
    s.acadSelect = r.yes(kSettings, "ACADSelect", "no");
    s.wholeModelOutput = r.yes(kSettings, "WholeModelOutput", "yes");
    // Text other than "no", in any letter case, turns this on, so "2" counts as yes.
    s.binarySTL = r.text(kSettings, "BinarySTL", "no").compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
    s.useExplorerFileOpen = r.yes(QStringLiteral("Dialogs"), "UseExplorerFileOpen", "yes");
    s.displayTrimSurfNormals = r.yes(kSettings, "DisplayTrimSurfNormals", "no");
    s.saveDialogs = r.yes(kSettings, "SaveDialogs", "yes");

    const QString tags = QStringLiteral("NameTags");
    // The position in this array is the bit number, so the order must stay. Points and Surfaces
    // alone give 1 | 4 = 5, and Planes is bit 6.
    const char *tagKeys[] = {"Points", "Curves", "Surfaces", "Solids", "Contours", "Frames", "Planes"};
    s.nameTags = 0;
    for (unsigned i = 0; i < 7; ++i)
        if (r.yes(tags, tagKeys[i], "no")) s.nameTags |= 1u << i;

    const QString snap = QStringLiteral("Snap");
    s.snapX = r.yes(snap, "X", "yes");
    s.snapY = r.yes(snap, "Y", "yes");
    s.snapZ = r.yes(snap, "Z", "yes");
    s.snapT = r.yes(snap, "T", "yes");
    s.snapU = r.yes(snap, "U", "yes");
    s.snapV = r.yes(snap, "V", "yes");
    s.xInc = r.real(snap, "XInc", "0.01");
    s.yInc = r.real(snap, "YInc", "0.01");
    s.zInc = r.real(snap, "ZInc", "0.01");
    s.tInc = r.real(snap, "TInc", "0.001");
    s.uInc = r.real(snap, "UInc", "0.001");
    s.vInc = r.real(snap, "VInc", "0.001");
    s.orthoDrag = r.yes(snap, "OrthoDrag", "no");
    // The pointers let one loop repair all six members in place; each zero increment brings its
    // own warning.
    for (double *inc : {&s.xInc, &s.yInc, &s.zInc, &s.tInc, &s.uInc, &s.vInc}) {
        if (*inc == 0.0) {
            *inc = 0.01;
            warn(QStringLiteral("Application Settings (.INI) File\nCould not parse snap increment, "
                                "or entry was 0.\nUsing default of 0.01."),
                 platform::MB_ICONWARNING);
        }
    }

    const QString flt = QStringLiteral("Filters");
    s.filters = 0;
    // CurrentLayer takes bit 2 and the keys below take bits 3 to 20 in array order, so moving a
    // key changes what its bit selects. With CurrentLayer off and the rest on the mask is
    // 0x1FFFF8.
    if (r.yes(flt, "CurrentLayer", "no")) s.filters |= 1u << 2;
    const char *filterKeys[] = {"Visible",  "Hidden",     "Points",     "Curves", "Snakes",    "Surfaces",
                                "Solids",   "Contours",   "Frames",     "Graphs", "Knotlists", "Planes",
                                "Relabels", "Wireframes", "ObjectList", "Reals",  "BReps",     "TriMeshes"};
    for (unsigned i = 0; i < 18; ++i)
        if (r.yes(flt, filterKeys[i], "yes")) s.filters |= 1u << (i + 3);
    // 0x18 is bits 3 and 4, Visible and Hidden. With both clear the mask is left as read and the
    // user is just told.
    if ((s.filters & 0x18u) == 0)
        warn(QStringLiteral("INI File set neither visible nor hidden filters; no objects can be "
                            "selected until filters are manually changed."),
             0);

    s.transparentNametags = r.yes(disp, "TransparentNametags", "yes");
    s.backgroundDraw = r.yes(disp, "BackgroundDraw", "yes");
    s.beepWhenDone = r.yes(disp, "BeepWhenDone", "no");

    s.recentCommands.clear();
    const QString rc = QStringLiteral("RecentCommands");
    // The list gets 32 entries, with empty strings for missing keys, so that index i matches the
    // key Command<i>.
    for (int i = 0; i < 32; ++i)
        s.recentCommands << profile.getString(rc, QStringLiteral("Command%1").arg(i), QString());

    s.orientationMarks = r.integer(disp, "OrientationMarks", 2);
    s.igesTypesToKeep = r.integer(disp, "IgesTypesToKeep", 12288);
    s.wireframeSymmetry = r.yes(disp, "WireframeSymmetry", "no");
    s.wireframeGrid = r.yes(disp, "WireframeGrid", "no");
    s.wireframeOrtho = r.yes(disp, "WireframeOrtho", "no");
    s.wireframeAxes = r.yes(disp, "WireframeAxes", "yes");
    s.boldHighlight = r.yes(disp, "BoldHighlight", "yes");
    s.curvatureProfileHeight = r.integer(disp, "CurvatureProfileHeight", 100);
    // Zero is replaced without a warning, unlike the other repaired values.
    if (s.curvatureProfileHeight == 0) s.curvatureProfileHeight = 100;
    s.backgroundRed = static_cast<float>(r.real(disp, "BackgroundRed", "0.0"));
    s.backgroundGreen = static_cast<float>(r.real(disp, "BackgroundGreen", "0.0"));
    s.backgroundBlue = static_cast<float>(r.real(disp, "BackgroundBlue", "0.0"));
    s.shininess = static_cast<float>(r.real(disp, "Shininess", "75.0"));
    // Both ends are excluded, so 128 itself falls back to 75, and so does unreadable text, which
    // arrives as 0.
    if (!(s.shininess > 0.0f && s.shininess < 128.0f)) {
        warn(QStringLiteral("Shininess is limited to greater than 0 and less than 128. Using default of 75."),
             platform::MB_ICONWARNING);
        s.shininess = 75.0f;
    }
    s.renderMonochrome = r.yes(disp, "RenderMonochrome", "no");
    s.renderMonochromeColor = r.integer(disp, "RenderMonochromeColor", 12);
    s.renderContours = r.yes(disp, "RenderContours", "no");
    s.renderSnakes = r.yes(disp, "RenderSnakes", "no");
    s.renderCurves = r.yes(disp, "RenderCurves", "no");
    s.renderMeshes = r.yes(disp, "RenderMeshes", "no");
    // Reads one colour component and accepts 0.0 and 1.0 themselves. The default comes three
    // times: as text for the profile, as the number to fall back to, and as text for the message.
    auto colour = [&](const char *key, const char *def, float fallback, const char *defText) {
        float v = static_cast<float>(r.real(disp, key, def));
        if (v < 0.0f || v > 1.0f) {
            warn(QStringLiteral(
                     "Application Settings (.INI) File:\nColor range is 0.0 to 1.0. Using default of %1.")
                     .arg(QLatin1String(defText)),
                 0);
            v = fallback;
        }
        return v;
    };
    s.renderBkRed = colour("RenderBkRed", "0.1", 0.1f, "0.1");
    s.renderBkGreen = colour("RenderBkGreen", "0.5", 0.5f, "0.5");
    s.renderBkBlue = colour("RenderBkBlue", "0.5", 0.5f, "0.5");
    s.renderSwapRB = r.yes(disp, "RenderSwapRB", "no");
    // atoi takes the leading whole number, so "35.9" gives 35; text without one gives 0, which is
    // within the range.
    s.renderLightLat = std::atoi(r.text(disp, "RenderLightLat", "35").toLatin1().constData());
    if (s.renderLightLat < -90 || s.renderLightLat > 90) {
        warn(QStringLiteral("Application Settings (.INI) File:\n Render Lighting Lat range is -90 to 90. "
                            "Using default of 35."),
             0);
        s.renderLightLat = 35;
    }
    s.renderLightLon = std::atoi(r.text(disp, "RenderLightLon", "135").toLatin1().constData());
    if (s.renderLightLon < -360 || s.renderLightLon > 360) {
        warn(QStringLiteral("Application Settings (.INI) File:\nRender Lighting Lon range is -360 to 360. "
                            "Using default of 135."),
             0);
        s.renderLightLon = 135;
    }
    s.hourglassOnRedrawSS = r.yes(disp, "HourglassOnRedrawSS", "yes");
    s.renderBltGranularity = r.integer(disp, "RenderBltGranularity", 5);
    s.wfRepaint = r.integer(disp, "WFRepaint", 30);
    s.spinPeriod = r.real(disp, "SpinPeriod", "15");
}

namespace {
// Adding 0.5 before the cut rounds to the nearest byte for components of 0 to 1: 0.5 gives 127.5 +
// 0.5 = 128, and 1.0 gives 255.
int ColourByte(float c) { return static_cast<int>(c * 255.0f + 0.5f); }
} // namespace

// The fields copied here are the ones ApplyProgramOptions compares, so a new option needs a line
// in both. A field missing here would reach that comparison without the current setting in it.
ProgramOptions OptionsFromSettings(const ProgramSettings &s) {
    ProgramOptions o;
    o.red = ColourByte(s.backgroundRed);
    o.green = ColourByte(s.backgroundGreen);
    o.blue = ColourByte(s.backgroundBlue);
    o.degreeIncrement = s.degreeIncrement;
    o.newAtStartup = s.newAtStartup;
    o.loadMaximized = s.loadMaximized;
    o.hourglassOnRedrawSS = s.hourglassOnRedrawSS;
    o.beepOnError = s.beepOnError;
    o.beepOnLatRange = s.beepOnLatRange;
    o.beepOnFailFilter = s.beepOnFailFilter;
    o.beepWhenDone = s.beepWhenDone;
    o.wireframeSymmetry = s.wireframeSymmetry;
    o.wireframeAxes = s.wireframeAxes;
    o.wireframeOrtho = s.wireframeOrtho;
    o.wfRepaint = s.wfRepaint;
    o.renderBltGranularity = s.renderBltGranularity;
    o.spinPeriod = s.spinPeriod;
    o.transparentNametags = s.transparentNametags;
    o.drawBezier = s.drawBezier;
    o.boldHighlight = s.boldHighlight;
    o.windowSelect = s.windowSelect;
    o.clickToClear = s.clickToClear;
    o.acadSelect = s.acadSelect;
    return o;
}

// Updates s and the profile together, setting by setting, and answers whether anything changed.
// Unchanged settings are not written, so a value that came from a default does not get a profile
// entry by this call.
bool ApplyProgramOptions(ProgramSettings &s, platform::Profile &p, const ProgramOptions &o) {
    const QString disp = DisplaySection();
    bool written = false;
    auto yesNo = [&](bool &member, bool value, const QString &section, const char *key) {
        if (member != value) {
            member = value;
            p.writeYesNo(section, QLatin1String(key), value);
            written = true;
        }
    };
    // This helper and the colour one write to the display section only; yesNo takes the section
    // because its keys are spread over two.
    auto integer = [&](int &member, int value, const char *key) {
        if (member != value) {
            member = value;
            p.writeInt(disp, QLatin1String(key), value);
            written = true;
        }
    };
    auto colour = [&](float &member, int value, const char *key) {
        // Compared as bytes, because the options hold a rounded colour. A stored 0.5 is shown as
        // 128, and 128 / 255 is about 0.502; comparing the fractions would rewrite the setting
        // though the user changed nothing.
        if (ColourByte(member) != value) {
            member = value / 255.0f;
            // Three decimals are enough to recover the byte: 128 is written as "0.502", and 0.502
            // * 255 + 0.5 is about 128.5, which cuts to 128.
            p.writeString(disp, QLatin1String(key), QString::asprintf("%.3f", double(member)));
            written = true;
        }
    };
    integer(s.wfRepaint, o.wfRepaint, "WFRepaint");
    integer(s.renderBltGranularity, o.renderBltGranularity, "RenderBltGranularity");
    yesNo(s.newAtStartup, o.newAtStartup, kSettings, "NewAtStartup");
    colour(s.backgroundBlue, o.blue, "BackgroundBlue");
    // Exact comparison works here because OptionsFromSettings copies the value unrounded, so an
    // untouched option is equal.
    if (s.degreeIncrement != o.degreeIncrement) {
        s.degreeIncrement = o.degreeIncrement;
        p.writeString(kSettings, QStringLiteral("DegreeIncrement"),
                      QString::asprintf("%f", double(o.degreeIncrement)));
        written = true;
    }
    colour(s.backgroundGreen, o.green, "BackgroundGreen");
    colour(s.backgroundRed, o.red, "BackgroundRed");
    yesNo(s.beepWhenDone, o.beepWhenDone, disp, "BeepWhenDone");
    yesNo(s.beepOnError, o.beepOnError, kSettings, "BeepOnError");
    yesNo(s.beepOnFailFilter, o.beepOnFailFilter, kSettings, "BeepOnFailFilter");
    yesNo(s.beepOnLatRange, o.beepOnLatRange, kSettings, "BeepOnLatRange");
    yesNo(s.loadMaximized, o.loadMaximized, kSettings, "LoadMaximized");
    yesNo(s.transparentNametags, o.transparentNametags, disp, "TransparentNametags");
    yesNo(s.wireframeAxes, o.wireframeAxes, disp, "WireframeAxes");
    yesNo(s.wireframeOrtho, o.wireframeOrtho, disp, "WireframeOrtho");
    yesNo(s.hourglassOnRedrawSS, o.hourglassOnRedrawSS, disp, "HourglassOnRedrawSS");
    yesNo(s.wireframeSymmetry, o.wireframeSymmetry, disp, "WireframeSymmetry");
    yesNo(s.windowSelect, o.windowSelect, kSettings, "WindowSelect");
    yesNo(s.clickToClear, o.clickToClear, kSettings, "ClickToClear");
    yesNo(s.acadSelect, o.acadSelect, kSettings, "ACADSelect");
    if (s.spinPeriod != o.spinPeriod) {
        s.spinPeriod = o.spinPeriod;
        // The member keeps full precision while the file gets three decimals: 12.3456 is read back
        // as 12.346 at the next start.
        p.writeString(disp, QStringLiteral("SpinPeriod"), QString::asprintf("%.3f", o.spinPeriod));
        written = true;
    }
    yesNo(s.drawBezier, o.drawBezier, kSettings, "DrawBezier");
    yesNo(s.boldHighlight, o.boldHighlight, disp, "BoldHighlight");
    // One sync after the last write covers the whole batch and is skipped when nothing changed.
    if (written) p.sync();
    return written;
}
