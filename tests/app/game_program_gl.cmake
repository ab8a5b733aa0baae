# The built game run as a program (signals, broken data), and the game
# under the driver.
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
add_dependencies(${VANTOR_TEST} nonogram)
set(VANTOR_TEST_TIMEOUT 600)
