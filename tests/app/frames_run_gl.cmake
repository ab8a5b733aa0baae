# Frames of the whole game under the driver: a real window with the OpenGL
# device; the window's real size is read through Xlib.
include("${PROJECT_SOURCE_DIR}/tests/driver/driver.cmake")
target_link_libraries(${VANTOR_TEST} PRIVATE X11)
set(VANTOR_TEST_TIMEOUT 600)
