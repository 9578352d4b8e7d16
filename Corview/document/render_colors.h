// Render colour tables: a text file gives listed surfaces a colour for every
// point (or every cell) of their evaluated table, and the render view paints
// each such surface in those colours while the table still fits the
// surface's divisions. The tables belong to a model document; the render
// transparency and the default of the view's Transparent option are the
// program's.
#pragma once

#include <kxkernel/kxbase.h>

#include <QString>

struct s_Array;
class CVzfDoc;

// The command language's "~RenderColors" and "SetTransparency" set these;
// the views show the change after the document's RefreshAllViews (hint 0).
//
// Reads a render colour file into the document's tables, replacing the
// tables read before. The answer is the number of surfaces read; 0 when the
// file cannot be opened (the old tables stay). A file whose counts do not
// fit the model (a range that is not the surface's table, a file that ends
// inside a block, a colour outside 0 to 255) is refused: -1, *error says
// why, and the old tables stay.
int ReadRenderColors(CVzfDoc *doc, const QString &path, QString *error = nullptr);
// The number of surfaces with colour tables.
int GetRenderColorCount(const CVzfDoc *doc);
// 1 with *table set (when table is not null) when the surface has a colour
// table that fits its current divisions, else 0. The table's bounds are
// [f..nu][f..nv][0..2] (f 0: a colour per table point, f 1: per cell).
int GetRenderColors(const CVzfDoc *doc, kx_OBJ surface, const s_Array **table = nullptr);
// Drops every table of the document.
void ClearRenderColors(CVzfDoc *doc);

// The transparency of shaded surfaces (0 to 1) set by the command language;
// clamped into 0..1.
void SetRenderTransparency(float value);
float RenderTransparency();
// The default of the render views' Transparent option (Make Default).
void SetRenderTransparentDefault(bool on);
bool RenderTransparentDefault();
