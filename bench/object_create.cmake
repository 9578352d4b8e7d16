# Objects made through the create-and-apply road of the modelling program's
# model side (no dialog, as a command file makes them) in a 10^4-object
# model.
if(TARGET corview_model)
  add_executable(object_create_bench ${CMAKE_CURRENT_LIST_DIR}/object_create_bench.cpp)
  target_link_libraries(object_create_bench PRIVATE corview_model benchmark::benchmark)
endif()
