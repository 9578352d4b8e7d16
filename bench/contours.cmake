add_executable(contours_bench ${CMAKE_CURRENT_LIST_DIR}/contours_bench.cpp)
target_link_libraries(contours_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
# The example work boat's contours, and the kernel's own count of the
# surface samples they take (an internal header).
target_include_directories(contours_bench PRIVATE ${CMAKE_SOURCE_DIR}/KXKernel/src)
target_compile_definitions(contours_bench PRIVATE KX_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
