# The exports of the modelling program: the example hulls through each 3-D
# writer (time and file size), the 2-D export of a 10^4-object wireframe
# view through OpenGL feedback, and the ShipLines drawing of the example
# hull to its painted plan. Run it under an X server:
#   xvfb-run -a build/bench/exports_bench
if(TARGET corview)
  add_executable(exports_bench ${CMAKE_CURRENT_LIST_DIR}/exports_bench.cpp)
  target_link_libraries(exports_bench PRIVATE corview benchmark::benchmark)
  target_compile_definitions(exports_bench PRIVATE VESMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()
