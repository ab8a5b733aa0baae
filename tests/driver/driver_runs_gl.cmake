# Several runs of the whole game in one test process, under the driver.
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
