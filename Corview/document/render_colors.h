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
// Reads a render colour file into the document's tables, dropping the
// tables read before. Every block that names a surface is taken, whatever
// its range: whether a table fits its surface is asked when painting
// (GetRenderColors). The answer is the number of surfaces read; 0 when the
// file cannot be opened, and then the old tables stay. A file that ends
// inside a block keeps that block (its missing colours are 0).
int ReadRenderColors(CVzfDoc *doc, const QString &path);
// The number of surfaces with colour tables.
int GetRenderColorCount(const CVzfDoc *doc);
// 1 with *table set (when table is not null) when the surface has a colour
// table that fits its current divisions, else 0. The table's bounds are
// [f..nu][f..nv][0..2]: f 1 gives a colour a cell, any other f a colour a
// table point from f on.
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
