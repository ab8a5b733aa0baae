# The data check is a Python script; the test runs it with the build's
# interpreter.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
target_compile_definitions(${VANTOR_TEST} PRIVATE VANTOR_PYTHON="${Python3_EXECUTABLE}")
