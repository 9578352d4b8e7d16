# Ordering 10^3 scattered points into a short path by annealing, reported
# beside the length of a nearest-neighbour path through the same points.
add_executable(point_order_bench ${CMAKE_CURRENT_LIST_DIR}/point_order_bench.cpp)
target_link_libraries(point_order_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
