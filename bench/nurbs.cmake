# Evaluation speed of B-spline and NURB surfaces on grids and at scattered
# parameters.
add_executable(nurbs_bench ${CMAKE_CURRENT_LIST_DIR}/nurbs_bench.cpp)
target_link_libraries(nurbs_bench PRIVATE kxkernel benchmark::benchmark)
