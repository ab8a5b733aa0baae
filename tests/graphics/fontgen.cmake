# Runs the font generator.
if(TARGET fontgen)
  add_dependencies(${VANTOR_TEST} fontgen)
endif()
