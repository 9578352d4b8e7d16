# The analysis tools on the example hull: station-wireframe hydrostatics at
# 21 and 201 stations, mass properties of the whole hull, and the weight
# schedule of models of 1000 and 10000 weighted objects.
add_executable(hydrostatics_bench ${CMAKE_CURRENT_LIST_DIR}/hydrostatics_bench.cpp)
target_link_libraries(hydrostatics_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(hydrostatics_bench PRIVATE KX_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
