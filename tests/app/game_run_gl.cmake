# The whole game under the driver: a real window with the OpenGL device.
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
set(VANTOR_TEST_TIMEOUT 600)
