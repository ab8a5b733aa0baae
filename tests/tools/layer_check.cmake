# The layer check is a Python script that runs CMake; the test runs it with
# the build's interpreter, CMake, generator and compiler.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
target_compile_definitions(${VANTOR_TEST} PRIVATE
  VANTOR_PYTHON="${Python3_EXECUTABLE}"
  VANTOR_CMAKE="${CMAKE_COMMAND}"
  VANTOR_CMAKE_GENERATOR="${CMAKE_GENERATOR}"
  VANTOR_CXX_COMPILER="${CMAKE_CXX_COMPILER}")
