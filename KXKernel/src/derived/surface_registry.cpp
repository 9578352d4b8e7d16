// Installs the derived surfaces and snakes that are built from other
// objects' tables: geodesics, embedded surfaces, fitted, procedural and
// poly snake objects.
#include "derived/derived_evaluators.h"

namespace kxi::dv {

void installGeodesics();
void installEmbeddedSurfaces();
void installProceduralObjects();
void installFittedObjects();

void installDerivedSurfacesAndSnakes() {
    installGeodesics();
    installEmbeddedSurfaces();
    installProceduralObjects();
    installFittedObjects();
}

} // namespace kxi::dv
