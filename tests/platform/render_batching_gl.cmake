# The GL test makes its own SDL window for the renderer; one rasterising
# thread keeps it quick and free of Mesa's own threads (see render_gl.cmake).
target_link_libraries(${VANTOR_TEST} PRIVATE SDL2::SDL2)
list(APPEND VANTOR_TEST_ENV "LP_NUM_THREADS=0")
