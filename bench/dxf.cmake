# DXF import and export of 10^4 and 10^5 entities, with ezdxf reading the
# same files in the same run (bench/dxf_ezdxf_read.py).
add_executable(dxf_bench ${CMAKE_CURRENT_LIST_DIR}/dxf_bench.cpp)
target_link_libraries(dxf_bench PRIVATE kxkernel benchmark::benchmark benchmark::benchmark_main)
target_compile_definitions(dxf_bench PRIVATE
  DXF_BENCH_EZDXF_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/dxf_ezdxf_read.py")
