// The X server keeps a top-level window's contents while other windows cover
// it (backing store while mapped). Without it a dialog closing over the main
// window exposes what it covered, and the whole window, its OpenGL views
// included, is composed and presented again.
#pragma once

class QWidget;

// True on an X11 display whose screen can keep window contents.
bool DisplayKeepsWindowContents();

// Asks the server to keep the contents of the top-level window (once it has
// its native window); nothing where the display cannot.
void KeepWindowContents(QWidget *window);
