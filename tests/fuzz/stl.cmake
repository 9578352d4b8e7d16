# libFuzzer target of the STL checker and repairer, seeded with small
# closed, open, empty and broken files. Building fuzz_stl runs it for a
# bounded time (20 s); fuzz_all runs it with the others.
add_executable(stl_fuzz ${CMAKE_CURRENT_LIST_DIR}/stl_fuzz.cpp)
target_link_libraries(stl_fuzz PRIVATE kxkernel)
target_compile_options(stl_fuzz PRIVATE ${VESMAR_FUZZ_FLAGS})
target_link_options(stl_fuzz PRIVATE ${VESMAR_FUZZ_LINK})
vesmar_fuzz_run(fuzz_stl stl_fuzz 20 ${CMAKE_SOURCE_DIR}/tests/data/stl)
add_dependencies(fuzz_all fuzz_stl)
