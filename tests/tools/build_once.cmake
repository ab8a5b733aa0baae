# The build path's test runs scripts/configure and then the build with this
# build's CMake and compiler.
target_compile_definitions(${VANTOR_TEST} PRIVATE
  VANTOR_CMAKE="${CMAKE_COMMAND}"
  VANTOR_CXX_COMPILER="${CMAKE_CXX_COMPILER}")
