# The happy path of the whole game under the driver: a real window with the
# OpenGL device. Its runs go last in the suite (see vantor_tests).
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
set(VANTOR_TEST_TIMEOUT 600)
set(VANTOR_TEST_LAST ON)
# Nothing else runs beside the last tests, so llvmpipe may rasterise on
# threads of its own (three times faster); not under ThreadSanitizer, where
# its threads race inside the driver.
if(NOT VANTOR_TSAN)
  list(APPEND VANTOR_TEST_ENV "LP_NUM_THREADS=4")
endif()
