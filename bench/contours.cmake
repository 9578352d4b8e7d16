add_executable(contours_bench ${CMAKE_CURRENT_LIST_DIR}/contours_bench.cpp)
target_link_libraries(contours_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
# The example work boat's contours.
target_compile_definitions(contours_bench PRIVATE KX_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
