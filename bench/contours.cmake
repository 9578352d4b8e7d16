add_executable(contours_bench ${CMAKE_CURRENT_LIST_DIR}/contours_bench.cpp)
target_link_libraries(contours_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
