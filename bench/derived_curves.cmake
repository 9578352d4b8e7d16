add_executable(derived_curves_bench ${CMAKE_CURRENT_LIST_DIR}/derived_curves_bench.cpp)
target_link_libraries(derived_curves_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
