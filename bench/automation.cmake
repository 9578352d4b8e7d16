# Round trips of automation calls to the running modelling program over the
# session bus. Run it under dbus-run-session and an X server:
#   dbus-run-session -- xvfb-run -a build/bench/automation_bench
if(TARGET corview AND TARGET platform_automation)
  add_executable(automation_bench ${CMAKE_CURRENT_LIST_DIR}/automation_bench.cpp)
  target_link_libraries(automation_bench PRIVATE platform_automation kxkernel benchmark::benchmark)
  target_compile_definitions(automation_bench PRIVATE VEZRAWIN_PATH="$<TARGET_FILE:vezrawin>"
    VESMAR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(automation_bench vezrawin)
endif()
