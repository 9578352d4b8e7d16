# libFuzzer target of the kernel's offsets files: any bytes as an OFE file
# imported into a model, as a point file checked as a station wireframe and
# converted to OFE, and as an offsets wireframe made into the three offsets
# layouts. Seeded with the OFE files of tests/data/offsets. Building
# fuzz_offsets_files runs it for a bounded time (20 s); fuzz_all runs it with
# the others.
add_executable(offsets_files_fuzz ${CMAKE_CURRENT_LIST_DIR}/offsets_files_fuzz.cpp)
target_link_libraries(offsets_files_fuzz PRIVATE kxkernel)
target_compile_options(offsets_files_fuzz PRIVATE ${VESMAR_FUZZ_FLAGS})
target_link_options(offsets_files_fuzz PRIVATE ${VESMAR_FUZZ_LINK})
vesmar_fuzz_run(fuzz_offsets_files offsets_files_fuzz 20 ${CMAKE_SOURCE_DIR}/tests/data/offsets/seeds)
add_dependencies(fuzz_all fuzz_offsets_files)
