# The built game run as a program, its boxes found on an X server of the
# test's own through Xlib.
add_dependencies(${VANTOR_TEST} nonogram)
set(VANTOR_TEST_TIMEOUT 600)
target_link_libraries(${VANTOR_TEST} PRIVATE X11)
# The game it starts has a sound device (OpenAL Soft's null output), so that
# the first box is the notice.
include(${PROJECT_SOURCE_DIR}/tests/platform/openal_tsan.cmake)
