# Picking, window selection and drag steps in the wireframe view (X server).
if(TARGET corview)
  find_package(benchmark REQUIRED)
  add_executable(pick_drag_bench ${CMAKE_CURRENT_LIST_DIR}/pick_drag_bench.cpp)
  target_link_libraries(pick_drag_bench PRIVATE corview benchmark::benchmark)
  target_compile_definitions(pick_drag_bench PRIVATE KX_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
endif()
