# Point-file (3DA) import of 10^5 and 10^6 points as polylines of ten points.
add_executable(point_import_bench ${CMAKE_CURRENT_LIST_DIR}/point_import_bench.cpp)
target_link_libraries(point_import_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
