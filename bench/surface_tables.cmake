# Surface tables of B-spline and NURBS surfaces against the NURBS library's
# own grid evaluation, and projections of magnets onto a bicubic surface.
add_executable(surface_tables_bench ${CMAKE_CURRENT_LIST_DIR}/surface_tables_bench.cpp)
target_link_libraries(surface_tables_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
