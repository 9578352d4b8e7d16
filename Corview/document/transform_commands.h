// Edit/Transform: scaling, shifting and rotating the selection or the whole
// model, the document functions the menu commands and their dialogs call.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>

class CVzfDoc;

enum TransformCommandId {
    kCmdTransformScale = 32979,
    kCmdTransformShift = 32980,
    kCmdRotateX = 32981,
    kCmdRotateY = 32982,
    kCmdRotateZ = 32983,
    kCmdRotateLine = 32984
};

// Whether a transform works on the whole model: when the dialog's objects
// choice is 0 (Entire Model) or nothing is selected.
bool TransformWholeModel(CVzfDoc &doc, int objectsChoice);
// Each applies its transform through CVzfDoc::ApplyTransform and writes its
// history line with the change; 1 when objects changed, else 0.
int TransformScale(CVzfDoc &doc, const double factors[3], bool wholeModel);
int TransformShift(CVzfDoc &doc, const double offsets[3], bool wholeModel);
// axis 0, 1 or 2 for X, Y or Z; about the axis through the origin.
int TransformRotateAxis(CVzfDoc &doc, int axis, double degrees, bool wholeModel);
// About the last selected object, a Line, applied to the selection or to
// the whole model (the dialog's choice); -1 when the line is in error or has
// zero length (told, nothing changed).
int TransformRotateLine(CVzfDoc &doc, double degrees, bool wholeModel);
// The Line that Rotate/Line turns about: the last object of the selection
// when it is a Line, else null (the command is disabled).
kx_OBJ RotationLine(CVzfDoc &doc);
// The axis texts of the rotation dialog.
QString RotateAxisText(int axis);
QString RotateLineText(kx_OBJ line);
