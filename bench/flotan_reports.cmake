# Benchmarks of the hydrostatics program's result series: from OK in the
# set-up dialog to the result window shown, and on to its reports written
# as PDF files. They need an X server (run under xvfb-run). Included from
# bench/CMakeLists.txt.
if(TARGET flotan_window)
  add_executable(flotan_reports_bench ${CMAKE_CURRENT_LIST_DIR}/flotan_reports_bench.cpp)
  target_link_libraries(flotan_reports_bench PRIVATE flotan_window benchmark::benchmark)
endif()
