# The command language: a command file of 10^3 to 10^4 lines run as "/m"
# runs it (time per line, and its growth), and the latency of the
# command-queue file from the write of a line to its run. Runs headless:
#   QT_QPA_PLATFORM=offscreen build/bench/command_file_bench
if(TARGET corview)
  add_executable(command_file_bench ${CMAKE_CURRENT_LIST_DIR}/command_file_bench.cpp)
  target_link_libraries(command_file_bench PRIVATE corview benchmark::benchmark)
endif()
