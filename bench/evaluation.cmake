add_executable(evaluation_bench ${CMAKE_CURRENT_LIST_DIR}/evaluation_bench.cpp)
target_link_libraries(evaluation_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
