// Exported numeric constants.
#include "kxkernel/error_codes.h"
#include "kxkernel/kxbase.h"

// The generated error names must agree with the table they come from: a code
// renumbered or renamed without regenerating kxkernel/error_codes.h stops the
// compile here (build the target kx_vocabulary).
#define ERR(num, id, text) static_assert(KX_ERR_##id == (num), "error_codes.h disagrees with the error table");
#define ALIAS(num, id) static_assert(KX_ERR_##id == (num), "error_codes.h disagrees with the error table");
#include "base/error_code_table.inc"
#undef ALIAS
#undef ERR

extern "C" {
const double kx_PI = 3.141592653589793;
const double kx_2PI = 6.283185307179586;
const double kx_PIover2 = 1.5707963267948966;
const double kx_DEG2RAD = 0.017453292519943295;
const double kx_RAD2DEG = 57.29577951308232;
const double kx_TINY = 1e-12;
const double kx_SqrtTINY = 1e-6;
const double kx_INFY = 1.7976931348623157e308;
const double kx_NONDIM_TOL = 1e-6;
// One unit in the last place below the double nearest 0.0001.
const double kx_UVDIST_TOL = 9.999999999999999e-05;
}
