# The row and column highlight of a new board in the whole game under the
# driver: a real window with the OpenGL device. As tests/driver/driver.cmake,
# with the game's screens kept whole (their window types register themselves).
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
set_property(TARGET ${VANTOR_TEST} PROPERTY LINK_LIBRARIES "")
target_link_libraries(${VANTOR_TEST} PRIVATE vantor_test_driver GTest::gtest_main GTest::gmock Threads::Threads)
vantor_link_whole(${VANTOR_TEST} game_screens)
set(VANTOR_TEST_TIMEOUT 600)
