/* Compiled as C: the public headers must serve C hosts as well. */
#include "kxkernel/kxkernel.h"

int kxtest_c_type_count(void) {
    SDAI list = {0, NULL};
    int n = kx_ListAllTypes(&list);
    kx_RedimSDAI(&list, 0);
    return n;
}
