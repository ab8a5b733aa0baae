# The tool tests run the packer, so it is built with them.
add_dependencies(${VANTOR_TEST} kellzo)
