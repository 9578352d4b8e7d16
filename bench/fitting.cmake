# Least-squares B-spline fitting: a curve through 10^3..10^5 points (the
# 10^4-point case beside scipy.interpolate.make_lsq_spline on the same data,
# timed by /usr/bin/python3 from the same program) and a bicubic surface
# search on a 100 x 100 sample grid.
add_executable(fitting_bench ${CMAKE_CURRENT_LIST_DIR}/fitting_bench.cpp)
target_link_libraries(fitting_bench PRIVATE kxkernel benchmark::benchmark)
