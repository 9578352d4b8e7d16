# R-tree insertion, removal and query speed.
add_executable(rtree_bench ${CMAKE_CURRENT_LIST_DIR}/rtree_bench.cpp)
target_link_libraries(rtree_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
