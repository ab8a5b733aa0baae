# The happy path of the whole game under the driver: a real window with the
# OpenGL device. Its runs go last in the suite (see vantor_tests).
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
set(VANTOR_TEST_TIMEOUT 600)
set(VANTOR_TEST_LAST ON)
