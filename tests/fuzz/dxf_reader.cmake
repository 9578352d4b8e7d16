# libFuzzer target of the DXF reader and import, seeded with DXF files we
# write and files ezdxf writes (ASCII and binary). Building fuzz_dxf_reader
# runs it for a bounded time (30 s); new inputs go to a scratch folder.
add_executable(dxf_reader_fuzz ${CMAKE_CURRENT_LIST_DIR}/dxf_reader_fuzz.cpp)
target_link_libraries(dxf_reader_fuzz PRIVATE kxkernel)
target_compile_options(dxf_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer -g)
target_link_options(dxf_reader_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
add_custom_target(fuzz_dxf_reader
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/dxf_reader_corpus
  COMMAND $<TARGET_FILE:dxf_reader_fuzz> -max_total_time=30 -rss_limit_mb=1024 -timeout=5
          ${CMAKE_CURRENT_BINARY_DIR}/dxf_reader_corpus ${CMAKE_SOURCE_DIR}/tests/data/dxf
  DEPENDS dxf_reader_fuzz
  USES_TERMINAL)
