// The program settings as plain values: what views, dialogs and documents
// read. The application reads them from its profile at start-up and writes
// them back (app/program_settings.h); the rest of the program is handed them
// through its host.
#pragma once

#include <QString>
#include <QStringList>

struct ProgramSettings {
    // Section "Settings".
    float degreeIncrement = 10.0f;
    bool hourglassOnPick = true;
    bool promptAfterDrag = true;
    bool drawBezier = true;
    bool clickToClear = false;
    bool ssDrag = false;
    int statusMessageTime = 20;
    bool disableUndo = false;
    bool newAtStartup = false;
    bool loadMaximized = true;
    bool history = true;
    bool beepOnError = true;
    bool beepOnLatRange = true;
    bool beepOnFailFilter = true;
    bool singlePrompt = true;
    bool confirmSingleDelete = true;
    bool confirmMultipleDelete = true;
    bool statusBarNames = false;
    bool windowSelect = true;
    bool acadSelect = false;
    bool wholeModelOutput = true;
    bool binarySTL = false;
    bool displayTrimSurfNormals = false;
    bool saveDialogs = true;
    // Section "Display".
    bool shipLinesRealLine = true;
    bool localLights = false;
    bool transparentNametags = true;
    bool backgroundDraw = true;
    bool beepWhenDone = false;
    int orientationMarks = 2;
    int igesTypesToKeep = 12288;
    bool wireframeSymmetry = false;
    bool wireframeGrid = false;
    bool wireframeOrtho = false;
    bool wireframeAxes = true;
    bool boldHighlight = true;
    int curvatureProfileHeight = 100;
    float backgroundRed = 0.0f, backgroundGreen = 0.0f, backgroundBlue = 0.0f;
    float shininess = 75.0f;
    bool renderMonochrome = false;
    int renderMonochromeColor = 12;
    bool renderContours = false, renderSnakes = false, renderCurves = false, renderMeshes = false;
    float renderBkRed = 0.1f, renderBkGreen = 0.5f, renderBkBlue = 0.5f;
    bool renderSwapRB = false;
    int renderLightLat = 35;
    int renderLightLon = 135;
    bool hourglassOnRedrawSS = true;
    int renderBltGranularity = 5;
    int wfRepaint = 30;
    double spinPeriod = 15.0;
    // Section "Dialogs".
    bool useExplorerFileOpen = true;
    // Section "NameTags": bits 0 to 6 for points, curves, surfaces, solids,
    // contours, frames, planes.
    unsigned nameTags = 0;
    // Section "Snap".
    bool snapX = true, snapY = true, snapZ = true, snapT = true, snapU = true, snapV = true;
    double xInc = 0.01, yInc = 0.01, zInc = 0.01, tInc = 0.001, uInc = 0.001, vInc = 0.001;
    bool orthoDrag = false;
    // Section "Filters": the default selection filter word.
    unsigned filters = 0;
    // Section "RecentCommands".
    QStringList recentCommands;
};

// The values of the Program Options dialog (colours as 0 to 255).
struct ProgramOptions {
    int red = 0, green = 0, blue = 0;
    float degreeIncrement = 10.0f;
    bool newAtStartup = false, loadMaximized = true, hourglassOnRedrawSS = true;
    bool beepOnError = true, beepOnLatRange = true, beepOnFailFilter = true, beepWhenDone = false;
    bool wireframeSymmetry = false, wireframeAxes = true, wireframeOrtho = false;
    int wfRepaint = 30, renderBltGranularity = 5;
    double spinPeriod = 15.0;
    bool transparentNametags = true, drawBezier = true, boldHighlight = true;
    bool windowSelect = true, clickToClear = false, acadSelect = false;
};
