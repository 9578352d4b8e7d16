# IGES exchange of 2,000 B-spline curves and of 2,000 bicubic B-spline
# patches, and the STEP export of the example hull: our writer, our reader into a
# model, and OpenCASCADE's reader and transfer to shapes on the same file in
# the same run. Built only when OpenCASCADE is installed.
find_path(VESMAR_BENCH_OCCT_INCLUDE IGESControl_Reader.hxx PATH_SUFFIXES opencascade)
set(VESMAR_BENCH_OCCT_LIBS)
foreach(lib TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKGeomAlgo TKTopAlgo TKShHealing TKXSBase TKIGES)
  find_library(VESMAR_BENCH_OCCT_${lib} ${lib})
  list(APPEND VESMAR_BENCH_OCCT_LIBS ${VESMAR_BENCH_OCCT_${lib}})
endforeach()
if(VESMAR_BENCH_OCCT_INCLUDE AND VESMAR_BENCH_OCCT_TKIGES)
  add_executable(iges_bench ${CMAKE_CURRENT_LIST_DIR}/iges_bench.cpp)
  target_include_directories(iges_bench SYSTEM PRIVATE ${VESMAR_BENCH_OCCT_INCLUDE})
  target_link_libraries(iges_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main
                        ${VESMAR_BENCH_OCCT_LIBS})
  target_compile_definitions(iges_bench PRIVATE VESMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The program's import of the same files, when the program is built.
  if(TARGET corview)
    target_sources(iges_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/iges_program_import.cpp)
    target_link_libraries(iges_bench PRIVATE corview)
    target_compile_definitions(iges_bench PRIVATE VESMAR_BENCH_PROGRAM_IMPORT)
  endif()
endif()
