add_executable(tabulated_bench ${CMAKE_CURRENT_LIST_DIR}/tabulated_bench.cpp)
target_link_libraries(tabulated_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
