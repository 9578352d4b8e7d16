# The modelling program's drawing of a large model under an X server.
if(TARGET corview)
  add_executable(vezrawin_bench ${CMAKE_CURRENT_LIST_DIR}/vezrawin_bench.cpp)
  target_link_libraries(vezrawin_bench PRIVATE corview)
endif()
