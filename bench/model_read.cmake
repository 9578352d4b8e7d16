add_executable(model_read_bench ${CMAKE_CURRENT_LIST_DIR}/model_read_bench.cpp)
target_link_libraries(model_read_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
