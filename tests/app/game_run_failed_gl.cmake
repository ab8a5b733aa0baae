# The whole game under the driver with a broken data file.
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
set(VANTOR_TEST_TIMEOUT 600)
