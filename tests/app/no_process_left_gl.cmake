# The built game run as a program, its boxes found on an X server of the
# test's own through Xlib.
add_dependencies(${VANTOR_TEST} nonogram)
set(VANTOR_TEST_TIMEOUT 600)
target_link_libraries(${VANTOR_TEST} PRIVATE X11)
