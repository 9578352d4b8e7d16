// Installs the derived surfaces and snakes that are built from other
// objects' tables: geodesics, embedded surfaces, fitted, procedural and
// poly snake objects.
#include "derived/derived_evaluators.h"

namespace kxi::dv {

void installGeodesics();
void installEmbeddedSurfaces();
void installProceduralObjects();

void installDerivedSurfacesAndSnakes() {
    installGeodesics();
    installEmbeddedSurfaces();
    installProceduralObjects();
}

} // namespace kxi::dv
