# The GL test makes its own SDL window for the renderer.
target_link_libraries(${VANTOR_TEST} PRIVATE SDL2::SDL2)
# llvmpipe's rasteriser threads are not instrumented and ThreadSanitizer
# reports Mesa's own locking inside them; one rasterising thread (the caller)
# keeps the test about our code, and quick.
list(APPEND VANTOR_TEST_ENV "LP_NUM_THREADS=0")
