# quantbench: times the quantization engine on a PPM file (never run by ctest).
add_executable(quantbench ${CMAKE_CURRENT_SOURCE_DIR}/quantbench.cpp)
target_link_libraries(quantbench PRIVATE quantize)
