# The widget drawing test makes its own SDL window and runs the font generator.
target_link_libraries(${VANTOR_TEST} PRIVATE SDL2::SDL2)
if(TARGET fontgen)
  add_dependencies(${VANTOR_TEST} fontgen)
endif()
