# Triangulation of a trimmed bicubic surface with four holes at about 10^3,
# 10^4 and 10^5 triangles (the advancing front must grow near-linearly), and
# the B-rep of grids of 100 and 1024 patches, and the tessellation of a
# composite surface of 36 patches.
add_executable(trimmed_bench ${CMAKE_CURRENT_LIST_DIR}/trimmed_bench.cpp)
target_link_libraries(trimmed_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
# GCC 12 reports a false -Wrestrict on `"text" + std::string` (its bug 105651).
target_compile_options(trimmed_bench PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
