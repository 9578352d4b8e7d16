// All procedures of the hydrostatics engine at once, for the window side.
// Each takes the hull it works on; the ones that show messages, progress or
// results also take the window side's FlotanHost. The engine's own sources
// and tests include the headers of the roles they use.
#pragma once

#include "flotan/derived_values.h"
#include "flotan/equilibrium.h"
#include "flotan/host.h"
#include "flotan/hull.h"
#include "flotan/integration.h"
#include "flotan/number_text.h"
#include "flotan/offsets.h"
#include "flotan/position.h"
#include "flotan/series.h"
#include "flotan/settings.h"
#include "flotan/tools.h"
