# libFuzzer targets of the mesh and point importers, one a format (STL, OBJ,
# UTP, RAW, VRML, Gambit neutral), each seeded with small files of its own folder under
# tests/data/mesh_files. Building fuzz_mesh_files runs them for a bounded
# time (15 s each); fuzz_all runs them with the others.
add_custom_target(fuzz_mesh_files)
set(_mesh_formats stl obj utp raw wrl neu)
set(_mesh_number 0)
foreach(format ${_mesh_formats})
  math(EXPR _mesh_number "${_mesh_number} + 1")
  add_executable(${format}_import_fuzz ${CMAKE_CURRENT_LIST_DIR}/mesh_files_fuzz.cpp)
  target_compile_definitions(${format}_import_fuzz PRIVATE KX_FUZZ_FORMAT=${_mesh_number})
  target_link_libraries(${format}_import_fuzz PRIVATE kxkernel)
  target_compile_options(${format}_import_fuzz PRIVATE ${VESMAR_FUZZ_FLAGS})
  target_link_options(${format}_import_fuzz PRIVATE ${VESMAR_FUZZ_LINK})
  vesmar_fuzz_run(fuzz_${format}_import ${format}_import_fuzz 15 ${CMAKE_SOURCE_DIR}/tests/data/mesh_files/${format})
  add_dependencies(fuzz_mesh_files fuzz_${format}_import)
endforeach()
add_dependencies(fuzz_all fuzz_mesh_files)
