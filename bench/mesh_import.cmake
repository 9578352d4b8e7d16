# Mesh imports: binary STL of 10^5 and 10^6 facets (with admesh reading the
# same files in the same run), OBJ of 10^6 faces, and the finite-element
# resolution of the example hull's surfaces.
add_executable(mesh_import_bench ${CMAKE_CURRENT_LIST_DIR}/mesh_import_bench.cpp)
target_link_libraries(mesh_import_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(mesh_import_bench PRIVATE KX_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
