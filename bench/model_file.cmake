# Benchmarks of the model text writer and reader. Included from bench/CMakeLists.txt.
add_executable(model_file_bench ${CMAKE_CURRENT_LIST_DIR}/model_file_bench.cpp)
target_link_libraries(model_file_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
