# The GL test makes its own SDL window for the renderer.
target_link_libraries(${VANTOR_TEST} PRIVATE SDL2::SDL2)
