/* Umbrella header of the kernel's C interface. */
#ifndef KXKERNEL_KXKERNEL_H
#define KXKERNEL_KXKERNEL_H

#include "kxbase.h"
#include "sda.h"
#include "array.h"
#include "geomtypes.h"
#include "kxkernel_core.h"
#include "access.h"
#include "entity_types.h"
#include "hashtable.h"
#include "model.h"
#include "object.h"
#include "attributes.h"
#include "dependency.h"
#include "evaluation.h"
#include "value_rules.h"
#include "formula.h"

#endif
