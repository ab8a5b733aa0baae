# The game driver: a library that only tests link. A test that drives the
# game includes this file from its own <name>.cmake. The library links the
# game it drives and SDL, whose event queue it feeds; the test links the
# whole game as whole archives (every object kept, as the game executable
# does, so the game's registered entry is in).
if(NOT TARGET vantor_test_driver)
  file(GLOB _driver_srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/driver/src/*.cpp")
  add_library(vantor_test_driver STATIC ${_driver_srcs})
  target_include_directories(vantor_test_driver PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(vantor_test_driver PRIVATE VANTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(vantor_test_driver PUBLIC game_screens SDL2::SDL2 pugixml::pugixml)
endif()
# The test's own links (what it includes) are part of the whole game: linked
# once more as plain archives next to the whole ones they would be defined
# twice, so the test links the game only as a whole.
set_property(TARGET ${VANTOR_TEST} PROPERTY LINK_LIBRARIES "")
target_link_libraries(${VANTOR_TEST} PRIVATE vantor_test_driver GTest::gtest_main GTest::gmock Threads::Threads)
vantor_link_whole(${VANTOR_TEST} game_screens)
