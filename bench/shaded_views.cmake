# The render view and the surface curvature view (X server): the shaded
# picture of the example hull and of a model of 10^4 objects, whole and
# after one change, and the curvature view of a 100 x 100 surface.
if(TARGET corview)
  find_package(benchmark REQUIRED)
  add_executable(shaded_views_bench ${CMAKE_CURRENT_LIST_DIR}/shaded_views_bench.cpp)
  target_link_libraries(shaded_views_bench PRIVATE corview benchmark::benchmark)
  target_compile_definitions(shaded_views_bench PRIVATE KX_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
endif()
