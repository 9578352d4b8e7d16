# libFuzzer target of the IGES reader, seeded with IGES files we write and
# files OpenCASCADE writes (the lighter ones: the reader evaluates what it
# makes, and the spheres, tori and cones of the B-rep fixtures take longer
# than a fuzz input may under the sanitizers). Building fuzz_iges_reader runs it for a bounded
# time (30 s); fuzz_all runs it with the others.
add_executable(iges_reader_fuzz ${CMAKE_CURRENT_LIST_DIR}/iges_reader_fuzz.cpp)
target_link_libraries(iges_reader_fuzz PRIVATE kxkernel)
target_compile_options(iges_reader_fuzz PRIVATE ${VESMAR_FUZZ_FLAGS})
target_link_options(iges_reader_fuzz PRIVATE ${VESMAR_FUZZ_LINK})
vesmar_fuzz_run(fuzz_iges_reader iges_reader_fuzz 30 ${CMAKE_CURRENT_LIST_DIR}/seeds/iges)
add_dependencies(fuzz_all fuzz_iges_reader)
