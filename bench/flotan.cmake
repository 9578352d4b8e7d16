# Benchmarks of the hydrostatics engine. Included from bench/CMakeLists.txt.
add_executable(flotan_bench ${CMAKE_CURRENT_LIST_DIR}/flotan_bench.cpp)
target_link_libraries(flotan_bench PRIVATE flotan_engine benchmark::benchmark)
