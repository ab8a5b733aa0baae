# Shared by the sound tests' sidecars: the tone encoder, and under
# ThreadSanitizer the suppressions for OpenAL Soft's own threads.
set(VANTOR_ENCODER_TARGET ${VANTOR_TEST})
include(${PROJECT_SOURCE_DIR}/tools/tonegen/encoder.cmake)
if(VANTOR_TSAN)
  # Quoted: the sanitizers part their options at blanks and colons, which
  # the checkout's path may hold.
  list(APPEND VANTOR_TEST_ENV "TSAN_OPTIONS=suppressions=\"${CMAKE_CURRENT_LIST_DIR}/sound_tsan.supp\"")
endif()
