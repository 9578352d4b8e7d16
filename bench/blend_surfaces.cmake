# Blend and SuperBlend surfaces tabulated at 32 x 32 divisions.
add_executable(blend_surfaces_bench ${CMAKE_CURRENT_LIST_DIR}/blend_surfaces_bench.cpp)
target_link_libraries(blend_surfaces_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
