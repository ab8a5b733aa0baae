# The game executable test runs the built program.
add_dependencies(${VANTOR_TEST} nonogram)
# The program it starts opens SDL's video, whose D-Bus start-up keeps memory
# to the end; the leak checker ignores only that library.
if(VANTOR_SANITIZE)
  # Quoted: the sanitizers part their options at blanks and colons, which
  # the checkout's path may hold.
  list(APPEND VANTOR_TEST_ENV "LSAN_OPTIONS=suppressions=\"${CMAKE_CURRENT_LIST_DIR}/system_lsan.supp\"")
endif()
