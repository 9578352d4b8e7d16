// Codes of the triangle-mesh importers beside those of their public
// header: the model refused a mesh (no free name for it, no memory), and
// the import made nothing.
#ifndef KXKERNEL_EXCHANGE_IMPORT_CODES_H
#define KXKERNEL_EXCHANGE_IMPORT_CODES_H

enum {
    KX_UTP_NOT_MADE = 7,
    KX_STL_NOT_MADE = 9,
    KX_RAW_NOT_MADE = 6,
    KX_OBJ_NOT_MADE = 6,
};

#endif
