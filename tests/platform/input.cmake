# The pump tests push SDL events into SDL's own queue.
target_link_libraries(${VANTOR_TEST} PRIVATE SDL2::SDL2)
