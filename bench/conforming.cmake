# Conforming a 10 x 10 control-point surface to 10^4 measured points: the
# time to converge and the final rms distance.
add_executable(conforming_bench ${CMAKE_CURRENT_LIST_DIR}/conforming_bench.cpp)
target_link_libraries(conforming_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
# GCC 12 warns falsely on string concatenation inlined at -O3.
target_compile_options(conforming_bench PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
