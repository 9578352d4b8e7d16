# Flattening, developable surface tables and blend solid tables.
add_executable(developables_bench ${CMAKE_CURRENT_LIST_DIR}/developables_bench.cpp)
target_link_libraries(developables_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
