# The end matching that joins the lines of one contour level into a chain,
# at 100, 1,000 and 10,000 lines.
add_executable(contour_join_bench ${CMAKE_CURRENT_LIST_DIR}/contour_join_bench.cpp)
target_link_libraries(contour_join_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
