# libFuzzer targets of the point, table and surface importers, one a format
# (column table, 3DA, GDF, SAT, SMS, PLX), each seeded with small files of its own
# folder under tests/fuzz/seeds. Building fuzz_surface_files runs them for a
# bounded time (15 s each); fuzz_all runs them with the others.
add_custom_target(fuzz_surface_files)
set(_surface_formats table 3da gdf sat sms plx)
set(_surface_number 0)
foreach(format ${_surface_formats})
  math(EXPR _surface_number "${_surface_number} + 1")
  add_executable(${format}_import_fuzz ${CMAKE_CURRENT_LIST_DIR}/surface_files_fuzz.cpp)
  target_compile_definitions(${format}_import_fuzz PRIVATE KX_FUZZ_FORMAT=${_surface_number})
  target_link_libraries(${format}_import_fuzz PRIVATE kxkernel)
  target_compile_options(${format}_import_fuzz PRIVATE ${VESMAR_FUZZ_FLAGS})
  target_link_options(${format}_import_fuzz PRIVATE ${VESMAR_FUZZ_LINK})
  vesmar_fuzz_run(fuzz_${format}_import ${format}_import_fuzz 15 ${CMAKE_CURRENT_LIST_DIR}/seeds/${format})
  add_dependencies(fuzz_surface_files fuzz_${format}_import)
endforeach()
add_dependencies(fuzz_all fuzz_surface_files)
