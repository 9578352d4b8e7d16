# Projection of points onto a bicubic B-spline surface from a nearby start,
# beside OpenCASCADE's local extremum search on the same surface in the same
# program (Debian libocct-modeling-data-dev). The libraries are linked by file,
# as for the evaluation benchmark.
find_path(PROJ_OCCT_INCLUDE_DIR Extrema_GenLocateExtPS.hxx PATH_SUFFIXES opencascade)
set(PROJ_OCCT_LIBS)
foreach(lib TKGeomBase TKG3d TKG2d TKMath TKernel)
  find_library(PROJ_OCCT_${lib} ${lib})
  list(APPEND PROJ_OCCT_LIBS ${PROJ_OCCT_${lib}})
endforeach()
if(PROJ_OCCT_INCLUDE_DIR AND PROJ_OCCT_TKGeomBase AND PROJ_OCCT_TKG3d AND PROJ_OCCT_TKMath AND PROJ_OCCT_TKernel)
  add_executable(projection_bench ${CMAKE_CURRENT_LIST_DIR}/projection_bench.cpp)
  target_include_directories(projection_bench SYSTEM PRIVATE ${PROJ_OCCT_INCLUDE_DIR})
  target_link_libraries(projection_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main
    ${PROJ_OCCT_LIBS})
else()
  message(STATUS "projection_bench needs OpenCASCADE (libocct-modeling-data-dev): not built")
endif()
