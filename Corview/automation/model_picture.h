// A picture of a model for other programs: the model's first wireframe view
// drawn whole with freshly evaluated geometry, written as a PNG file.
#pragma once

#include <QString>

class CVzfDoc;

// Writes the picture of the document's first wireframe view (in the order
// the views were opened) to a PNG file, replaced through a temporary file
// beside it. size > 0 scales the picture so that its longer side is size
// pixels. False with the reason when the document has no wireframe view or
// the file cannot be written.
bool WriteModelPicture(CVzfDoc *doc, const QString &path, int size, QString *why);
