# The pump is part of the platform library; the test drives it without a window.
target_link_libraries(${VANTOR_TEST} PRIVATE SDL2::SDL2)
