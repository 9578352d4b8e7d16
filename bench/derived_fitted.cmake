add_executable(derived_fitted_bench ${CMAKE_CURRENT_LIST_DIR}/derived_fitted_bench.cpp)
target_link_libraries(derived_fitted_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
