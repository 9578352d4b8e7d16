// The fields of the Set View dialog (single precision, as the dialog keeps
// them): camera position, angles, radius, lens and tilt. The model views
// fill them from their camera and apply them back.
#pragma once

struct SetViewFields {
    float x = 0, y = 0, z = 0, lat = 0, lon = 0, radius = 0, lens = 0, tilt = 0;
};
