# The pump tests push SDL events; the dummy video driver gives SDL's event
# queue without a window.
target_link_libraries(${VANTOR_TEST} PRIVATE SDL2::SDL2)
list(APPEND VANTOR_TEST_ENV "SDL_VIDEODRIVER=dummy" "VANTOR_HEADLESS=1")
