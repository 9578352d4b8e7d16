// The table of transform services (filled by the analysis family).
#include "core/transform_services.h"

kxi::TransformServices &kxi::transformServices() {
    static TransformServices services;
    return services;
}
