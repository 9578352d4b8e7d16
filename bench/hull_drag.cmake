# The drag loop of the modelling program on the example hull: move one
# station point, re-evaluate the lofted hull, its mirror, shell, contours and
# design waterline.
add_executable(hull_drag_bench ${CMAKE_CURRENT_LIST_DIR}/hull_drag_bench.cpp)
target_link_libraries(hull_drag_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(hull_drag_bench PRIVATE KX_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
