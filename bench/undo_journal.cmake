# Benchmarks of the undo and redo journal. Included from bench/CMakeLists.txt.
add_executable(undo_journal_bench ${CMAKE_CURRENT_LIST_DIR}/undo_journal_bench.cpp)
target_link_libraries(undo_journal_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
