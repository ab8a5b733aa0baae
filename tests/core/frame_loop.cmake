# The game executable test runs the built program.
add_dependencies(${VANTOR_TEST} nonogram)
