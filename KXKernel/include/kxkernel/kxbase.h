/* Common definitions of the kernel's C interface: export macro, handles,
 * error codes and the exported constants.
 *
 * Return conventions: each header states its own; error codes are named in
 * error_codes.h and entity types, classes and class-operations records in
 * entity_ids.h. */
#ifndef KXKERNEL_KXBASE_H
#define KXKERNEL_KXBASE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
#define KX_EXTERN_C extern "C"
#define KX_BEGIN_DECLS extern "C" {
#define KX_END_DECLS }
#else
#define KX_EXTERN_C extern
#define KX_BEGIN_DECLS
#define KX_END_DECLS
#endif

#define KXAPI __attribute__((visibility("default")))

KX_BEGIN_DECLS

/* Handles are pointers to kernel-owned records. */
typedef struct tagKX_OBJ *kx_OBJ;
typedef struct tagKX_MODEL *kx_MODEL;

/* Error codes; 0 is success. */
enum {
    ERR_NOERROR = 0
};
typedef int kx_ERROR;

/* Exported constants. */
KXAPI extern const double kx_PI;
KXAPI extern const double kx_2PI;
KXAPI extern const double kx_PIover2;
KXAPI extern const double kx_DEG2RAD;
KXAPI extern const double kx_RAD2DEG;
KXAPI extern const double kx_TINY;
KXAPI extern const double kx_SqrtTINY;
KXAPI extern const double kx_INFY;
KXAPI extern const double kx_NONDIM_TOL;
KXAPI extern const double kx_UVDIST_TOL;

KX_END_DECLS

#endif
