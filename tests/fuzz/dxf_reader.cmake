# libFuzzer target of the DXF reader and import, seeded with DXF files we
# write and files ezdxf writes (ASCII and binary). Building fuzz_dxf_reader
# runs it for a bounded time (30 s); fuzz_all runs it with the others.
add_executable(dxf_reader_fuzz ${CMAKE_CURRENT_LIST_DIR}/dxf_reader_fuzz.cpp)
target_link_libraries(dxf_reader_fuzz PRIVATE kxkernel)
target_compile_options(dxf_reader_fuzz PRIVATE ${VESMAR_FUZZ_FLAGS})
target_link_options(dxf_reader_fuzz PRIVATE ${VESMAR_FUZZ_LINK})
vesmar_fuzz_run(fuzz_dxf_reader dxf_reader_fuzz 30 ${CMAKE_SOURCE_DIR}/tests/data/dxf)
add_dependencies(fuzz_all fuzz_dxf_reader)
