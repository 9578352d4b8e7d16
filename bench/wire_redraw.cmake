# Redraw of the wireframe view after one change, with its overlay passes
# (X server).
if(TARGET corview)
  find_package(benchmark REQUIRED)
  add_executable(wire_redraw_bench ${CMAKE_CURRENT_LIST_DIR}/wire_redraw_bench.cpp)
  target_link_libraries(wire_redraw_bench PRIVATE corview benchmark::benchmark)
  target_compile_definitions(wire_redraw_bench PRIVATE KX_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
endif()
