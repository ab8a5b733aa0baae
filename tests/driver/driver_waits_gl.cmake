# The driver's waits, on the whole game under the driver.
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
