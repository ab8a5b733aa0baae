include(${CMAKE_CURRENT_LIST_DIR}/sound_common.cmake)
