add_executable(derived_chains_bench ${CMAKE_CURRENT_LIST_DIR}/derived_chains_bench.cpp)
target_link_libraries(derived_chains_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
