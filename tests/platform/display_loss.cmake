# The test makes and loses an Xlib connection of its own.
target_link_libraries(${VANTOR_TEST} PRIVATE X11)
