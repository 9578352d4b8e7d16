// Codes of the triangle-mesh importers beside those of their public
// header: the model refused a mesh (no free name for it, no memory), and
// the import made nothing; a vertex coordinate too large for a double
// ("1e999"), refused before anything is made instead of read as 0.
#ifndef KXKERNEL_EXCHANGE_IMPORT_CODES_H
#define KXKERNEL_EXCHANGE_IMPORT_CODES_H

enum {
    KX_UTP_NOT_MADE = 7,
    KX_UTP_BAD_NUMBER = 8,
    KX_STL_NOT_MADE = 9,
    KX_RAW_NOT_MADE = 6,
    KX_RAW_BAD_NUMBER = 7,
    KX_OBJ_NOT_MADE = 6,
    KX_OBJ_BAD_NUMBER = 7,
};

#endif
