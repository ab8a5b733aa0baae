# The widget scene makes its own SDL window.
target_link_libraries(${VANTOR_TEST} PRIVATE SDL2::SDL2)
