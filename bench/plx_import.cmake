# PLX import of 10^4 and 10^5 surface sections.
add_executable(plx_import_bench ${CMAKE_CURRENT_LIST_DIR}/plx_import_bench.cpp)
target_link_libraries(plx_import_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
