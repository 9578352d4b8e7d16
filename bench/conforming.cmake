# Conforming a 10 x 10 control-point surface to 10^4 measured points: the
# time to converge and the final rms distance.
add_executable(conforming_bench ${CMAKE_CURRENT_LIST_DIR}/conforming_bench.cpp)
target_link_libraries(conforming_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
