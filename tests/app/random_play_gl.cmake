# Random play of the whole game under the driver: a real window with the
# OpenGL device. The short run of the suite plays 15 s of game time.
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
set(VANTOR_TEST_TIMEOUT 300)
