# IGES and STEP files checked by OpenCASCADE, and standard kernel objects
# (offsets, lofts, plane cuts, triangulations) set beside its own: a test
# program of its own, so that the
# OpenCASCADE libraries stay out of the kernel's test binary. Left out of
# the sanitizer build, whose run time the Debian libraries were not built
# with, and skipped with a note when OpenCASCADE is not installed.
if(VESMAR_SANITIZE)
  return()
endif()
# The libraries are found one by one: the imported targets of the Debian
# package name TBB libraries that need not be installed.
find_path(VESMAR_OCCT_INCLUDE IGESControl_Reader.hxx PATH_SUFFIXES opencascade)
set(VESMAR_OCCT_LIBS)
foreach(lib TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKGeomAlgo TKTopAlgo TKPrim TKBO TKShHealing TKOffset TKMesh TKXSBase TKIGES TKSTEPBase TKSTEPAttr TKSTEP209 TKSTEP)
  find_library(VESMAR_OCCT_${lib} ${lib})
  list(APPEND VESMAR_OCCT_LIBS ${VESMAR_OCCT_${lib}})
endforeach()
if(NOT VESMAR_OCCT_INCLUDE OR NOT VESMAR_OCCT_TKIGES)
  message(STATUS "OpenCASCADE not found: the IGES read-back test is not built (scripts/setup installs it)")
  return()
endif()
add_executable(iges_occt_test ${CMAKE_CURRENT_LIST_DIR}/occt/iges_occt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/occt/step_occt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/occt/surfaces_occt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/occt/brep_occt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/occt/iges_import_occt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/occt/geometry_occt_test.cpp)
target_include_directories(iges_occt_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_include_directories(iges_occt_test SYSTEM PRIVATE ${VESMAR_OCCT_INCLUDE})
target_link_libraries(iges_occt_test PRIVATE kxkernel GTest::gtest GTest::gtest_main ${VESMAR_OCCT_LIBS})
target_compile_options(iges_occt_test PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
target_compile_definitions(iges_occt_test PRIVATE VESMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
vesmar_suite_tests(iges_occt_test
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  PROPERTIES LABELS kernel
  DISCOVERY_TIMEOUT 60)
