# A model's objects over the session bus: names and colours of 10^4 objects
# read through the enumerator, and one EvalCurve of 10^3 parameters. Run it
# under dbus-run-session and an X server:
#   dbus-run-session -- xvfb-run -a build/bench/kx_objects_bench
if(TARGET corview AND TARGET platform_automation)
  add_executable(kx_objects_bench ${CMAKE_CURRENT_LIST_DIR}/kx_objects_bench.cpp)
  target_link_libraries(kx_objects_bench PRIVATE platform_automation benchmark::benchmark)
  target_compile_definitions(kx_objects_bench PRIVATE VEZRAWIN_PATH="$<TARGET_FILE:vezrawin>")
  add_dependencies(kx_objects_bench vezrawin)
endif()
