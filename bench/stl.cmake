# STL write, check and repair of closed meshes of 10^5 and 10^6 facets,
# with admesh checking and repairing the same files in the same run.
add_executable(stl_bench ${CMAKE_CURRENT_LIST_DIR}/stl_bench.cpp)
target_link_libraries(stl_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
