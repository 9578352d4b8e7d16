# Mesh paths: shortest path and geodesic across a 10^5-facet mesh, two
# subdivision rounds of a 10^4-facet mesh, and hinted closest points on
# meshes of 10^4 and 10^5 facets (the cost per query must not grow).
add_executable(mesh_paths_bench ${CMAKE_CURRENT_LIST_DIR}/mesh_paths_bench.cpp)
target_link_libraries(mesh_paths_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
