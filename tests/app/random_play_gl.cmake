# Random play of the whole game under the driver: a real window with the
# OpenGL device. The short run of the suite plays 20 s of game time and on
# until a level has run for 5 s (at most a minute of game time): about a
# minute or two on a quiet machine; a loaded one draws slower.
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
set(VANTOR_TEST_TIMEOUT 600)
