// Small window helpers of the frames and views: a submenu popped up at the
// cursor, whether a window is one of the graphics views, and whether a
// Variable can drive a parameter slider.
#pragma once

#include <kxkernel/kxbase.h>

class QAction;
class QMenu;
class QWidget;

// Shows the submenu at the given position of menu as a popup at the cursor
// and answers the chosen item (null when none); a missing submenu shows
// "Problem loading a menu or submenu.".
QAction *TrackSubMenuAtCursor(QMenu *menu, int position);
// True when the window's class is exactly one of the graphics views
// (wireframe, render, ship lines, offsets, surface curvature).
bool IsGraphicsView(const QWidget *window);
// True when the Variable's value and both limits are literal numbers, the
// limits are finite and low <= high.
bool IsRealWithFiniteLimits(kx_OBJ variable);
