# Shared by the sound tests' sidecars: the tone encoder, and under
# ThreadSanitizer the suppressions for OpenAL Soft's own threads.
set(VANTOR_ENCODER_TARGET ${VANTOR_TEST})
include(${PROJECT_SOURCE_DIR}/tools/tonegen/encoder.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/openal_tsan.cmake)
