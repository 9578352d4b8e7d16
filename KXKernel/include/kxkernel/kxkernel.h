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
#include "vecmath.h"
#include "solvers.h"
#include "predicates.h"
#include "polygon.h"
#include "bbox.h"
#include "minimise.h"
#include "nurbs.h"
#include "ppspline.h"
#include "lists.h"
#include "strutil.h"
#include "rtree.h"

#endif
