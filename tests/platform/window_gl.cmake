# The program test reads the window's size through SDL and its class through Xlib.
target_link_libraries(${VANTOR_TEST} PRIVATE SDL2::SDL2 X11)
