# The built game run as a program (signals, broken data), and the game
# under the driver.
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
add_dependencies(${VANTOR_TEST} nonogram)
set(VANTOR_TEST_TIMEOUT 600)
# The lost-display case finds the game's window on its X server through Xlib.
target_link_libraries(${VANTOR_TEST} PRIVATE X11)
# Some of the games it starts have a sound device (OpenAL Soft's null
# output); a race report of the library's own threads would also fill the
# standard error that one case holds to a thousand bytes.
include(${PROJECT_SOURCE_DIR}/tests/platform/openal_tsan.cmake)
