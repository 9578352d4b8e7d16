# Triangle-mesh objects made from the lines of a k x k grid of cells, each
# cell closed by its sides and one diagonal (2 k^2 triangles).
add_executable(trimesh_objects_bench ${CMAKE_CURRENT_LIST_DIR}/trimesh_objects_bench.cpp)
target_link_libraries(trimesh_objects_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
