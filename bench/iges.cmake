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
  # One read in a fresh process, ours and OpenCASCADE's, each program with
  # only its own side's libraries.
  add_executable(iges_cold_read_kernel ${CMAKE_CURRENT_LIST_DIR}/iges_cold_read.cpp)
  target_link_libraries(iges_cold_read_kernel PRIVATE kxkernel)
  add_executable(iges_cold_read_occt ${CMAKE_CURRENT_LIST_DIR}/iges_cold_read.cpp)
  target_include_directories(iges_cold_read_occt SYSTEM PRIVATE ${VESMAR_BENCH_OCCT_INCLUDE})
  target_link_libraries(iges_cold_read_occt PRIVATE ${VESMAR_BENCH_OCCT_LIBS})
  target_compile_definitions(iges_cold_read_occt PRIVATE VESMAR_COLD_READ_OCCT)
  add_dependencies(iges_bench iges_cold_read_kernel iges_cold_read_occt)
  target_compile_definitions(iges_bench PRIVATE
                             VESMAR_IGES_COLD_READ_KERNEL="$<TARGET_FILE:iges_cold_read_kernel>"
                             VESMAR_IGES_COLD_READ_OCCT="$<TARGET_FILE:iges_cold_read_occt>")
  # The program's import of the same files, when the program is built.
  if(TARGET corview)
    target_sources(iges_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/iges_program_import.cpp)
    target_link_libraries(iges_bench PRIVATE corview)
    target_compile_definitions(iges_bench PRIVATE VESMAR_BENCH_PROGRAM_IMPORT)
  endif()
endif()
