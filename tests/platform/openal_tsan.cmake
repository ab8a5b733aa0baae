# Under ThreadSanitizer, the suppressions for OpenAL Soft's own threads: for
# a test that opens a sound device, in its own process or in a game it
# starts (which inherits the test's environment).
if(VANTOR_TSAN)
  # Quoted: the sanitizers part their options at blanks and colons, which
  # the checkout's path may hold.
  list(APPEND VANTOR_TEST_ENV "TSAN_OPTIONS=suppressions=\"${CMAKE_CURRENT_LIST_DIR}/sound_tsan.supp\"")
endif()
