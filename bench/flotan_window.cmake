# Benchmarks of the hydrostatics program's window: the apply-value cycle with
# the three hull views drawing, and a slider drag. They need an X server
# (run under xvfb-run). Included from bench/CMakeLists.txt.
if(TARGET flotan_window)
  add_executable(flotan_window_bench ${CMAKE_CURRENT_LIST_DIR}/flotan_window_bench.cpp)
  target_link_libraries(flotan_window_bench PRIVATE flotan_window benchmark::benchmark)
endif()
