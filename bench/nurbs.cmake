# Evaluation speed of B-spline and NURB curves and surfaces on grids and at
# scattered parameters, beside OpenCASCADE, SISL and a textbook evaluator
# built into the same program (Debian libocct-*-dev and libsisl-dev). The
# OpenCASCADE libraries are linked by file: its CMake package pulls in
# optional dependencies (TBB) that the evaluation does not need.
find_path(OCCT_INCLUDE_DIR Geom_BSplineSurface.hxx PATH_SUFFIXES opencascade)
find_library(OCCT_TKERNEL TKernel)
find_library(OCCT_TKMATH TKMath)
find_library(OCCT_TKG3D TKG3d)
find_library(OCCT_TKGEOMBASE TKGeomBase)
find_path(SISL_INCLUDE_DIR sisl.h)
find_library(SISL_LIBRARY NAMES sisl)
if(OCCT_INCLUDE_DIR AND OCCT_TKERNEL AND OCCT_TKMATH AND OCCT_TKG3D AND OCCT_TKGEOMBASE
   AND SISL_INCLUDE_DIR AND SISL_LIBRARY)
  add_executable(nurbs_bench ${CMAKE_CURRENT_LIST_DIR}/nurbs_bench.cpp)
  target_include_directories(nurbs_bench SYSTEM PRIVATE ${OCCT_INCLUDE_DIR} ${SISL_INCLUDE_DIR})
  target_link_libraries(nurbs_bench PRIVATE kxkernel benchmark::benchmark
    ${OCCT_TKGEOMBASE} ${OCCT_TKG3D} ${OCCT_TKMATH} ${OCCT_TKERNEL} ${SISL_LIBRARY} m)
else()
  message(STATUS "nurbs_bench needs OpenCASCADE and SISL (libocct-modeling-data-dev, libsisl-dev): not built")
endif()
