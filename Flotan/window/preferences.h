// Stored preferences of the hydrostatics program: the colours of the hull
// views and graphs, the printer line widths, the display mode of the views,
// the recent files and the default folder. They live in the per-user
// settings under the application name "Flotan" (QSettings native format),
// sections "Defaults", "Recent Files", "Colors", "LineWidths" and "Display".
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace flotan {

struct Preferences {
    // 32-bit RGB colours, red in the low byte.
    uint32_t StarbdColor = 32768;
    uint32_t PortColor = 128;
    uint32_t CGColor = 65535;
    uint32_t CBColor = 16711935;
    std::array<uint32_t, 6> Colors = {16776960, 16776960, 16776960, 16776960, 16776960, 16776960};
    uint32_t ProfileBGColor = 16777215;
    uint32_t PlanBGColor = 16777215;
    uint32_t BodyBGColor = 16777215;
    // Colour numbers 0 to 15 of the graphs' palette.
    int16_t SectAreaBGColor = 15;
    int16_t FormCurvesBGColor = 15;
    int16_t StabCurveBGColor = 15;
    int16_t LightLineWidth = 3;
    int16_t MediumLineWidth = 5;
    int16_t HeavyLineWidth = 10;
    bool DisplayStationsOnly = false;
};

namespace prefs {

void LoadColors(Preferences &p);
void SaveColors(const Preferences &p);
void LoadLineWidths(Preferences &p);
void SaveLineWidths(const Preferences &p);

// Section "Defaults", key "Path"; the given default when absent.
QString LoadDefaultPath(const QString &fallback);
void SaveDefaultPath(const QString &path);

// Section "Recent Files": RecentFile1 to RecentFile4, stored entries only.
QString RecentFile(int n);
void SetRecentFile(int n, const QString &path);
// All values of the section in their stored order.
QStringList RecentFileValues();

// Shifts the stored entries down and stores the path as the first.
void PushRecentFile(const QString &path);
// Moves a path that one of the given menu captions (entries 1 to 4) holds
// exactly to the top; false when none holds it.
bool MoveRecentFileToTop(const QString &path, const QStringList &menuCaptions);

// A colour as OpenGL takes it: red, green and blue from 0 to 1.
std::array<float, 3> ColorComponents(uint32_t c);

} // namespace prefs

} // namespace flotan
