// The bits of a selection filter word and the filter word that new
// documents start with.
#pragma once

#include <cstdint>

// Bits of a selection filter word.
enum SelectionFilterBits : uint32_t {
    FILTER_INVERT = 0x1,
    FILTER_LEGAL_SUPPORTS = 0x2,
    FILTER_CURRENT_LAYER = 0x4,
    FILTER_VISIBLE = 0x8,
    FILTER_HIDDEN = 0x10,
    FILTER_POINTS = 0x20,
    FILTER_CURVES = 0x40,
    FILTER_SNAKES = 0x80,
    FILTER_SURFACES = 0x100,
    FILTER_SOLIDS = 0x200,
    FILTER_CONTOURS = 0x400,
    FILTER_FRAMES = 0x800,
    FILTER_GRAPHS = 0x1000,
    FILTER_KNOTLISTS = 0x2000,
    FILTER_PLANES = 0x4000,
    FILTER_RELABELS = 0x8000,
    FILTER_WIREFRAMES = 0x10000,
    FILTER_OBJECTLISTS = 0x20000,
    FILTER_REALS = 0x40000,
    FILTER_BREPS = 0x80000,
    FILTER_TRIMESHES = 0x100000,
    // Every class bit, 0x20 to 0x100000.
    FILTER_ALL_CLASSES = 0x1fffe0
};

// The default filter word of new documents (the settings' Filters section);
// the window side sets it after reading the settings.
uint32_t DefaultSelectionFilter();
void SetDefaultSelectionFilter(uint32_t word);
