# Helpers that turn the folder layout into targets, so that adding a source,
# a test, a tool or a benchmark file needs no edit of the CMake files.

set_property(GLOBAL PROPERTY VANTOR_LIBS "")

# vantor_library(<target> <folder> [LINKS <libs...>] [DEPS <third-party...>])
# A static library of the folder's sources (one folder, one library); an
# interface target while the folder has none yet. LINKS are the project
# libraries it uses (the build's layers), DEPS the third-party ones.
function(vantor_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "LINKS;DEPS")
  set(root "${PROJECT_SOURCE_DIR}/${dir}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${root}/*.cpp")
  set_property(GLOBAL PROPERTY VANTOR_DIRLIB_${dir} ${name})
  string(TOUPPER "${name}" upper)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${arg_LINKS} ${arg_DEPS})
    target_compile_definitions(${name} PUBLIC VANTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY VANTOR_LIBS ${name})
    set(${upper}_IS_INTERFACE FALSE PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${arg_LINKS} ${arg_DEPS})
    set(${upper}_IS_INTERFACE TRUE PARENT_SCOPE)
  endif()
  # A folder may add settings of its own (extra libraries, definitions).
  if(EXISTS "${root}/folder.cmake")
    set(VANTOR_TARGET ${name})
    include("${root}/folder.cmake")
  endif()
endfunction()

# The project library a header (path from the project root) belongs to: its
# folder's, or "".
function(vantor_library_of out header)
  set(lib "")
  set(dir "${header}")
  while(NOT lib)
    get_filename_component(dir "${dir}" DIRECTORY)
    if(NOT dir)
      break()
    endif()
    get_property(lib GLOBAL PROPERTY VANTOR_DIRLIB_${dir})
  endwhile()
  set(${out} "${lib}" PARENT_SCOPE)
endfunction()

# vantor_link_used(<target> <files...>): links <target> to the project
# libraries whose headers the files include, following the includes of the
# files' own local headers (test support headers and the like). A test, tool
# or benchmark thus links what it tests and what lies below it, nothing more.
function(vantor_link_used target)
  set(queue ${ARGN})
  set(seen "")
  set(libs "")
  while(queue)
    list(POP_FRONT queue file)
    if(file IN_LIST seen OR NOT EXISTS "${file}")
      continue()
    endif()
    list(APPEND seen "${file}")
    get_filename_component(here "${file}" DIRECTORY)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" inc "${line}")
      if(inc MATCHES "^(engine|game)/")
        vantor_library_of(lib "${inc}")
        if(lib)
          list(APPEND libs ${lib})
        endif()
      elseif(EXISTS "${here}/${inc}")
        list(APPEND queue "${here}/${inc}")
      elseif(EXISTS "${PROJECT_SOURCE_DIR}/${inc}")
        list(APPEND queue "${PROJECT_SOURCE_DIR}/${inc}")
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES libs)
  if(libs)
    target_link_libraries(${target} PRIVATE ${libs})
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# vantor_link_whole(<target> <top library>): links the top library and its
# layers below, each as a whole archive, so that the game's statically
# registered entry is kept.
function(vantor_link_whole target top)
  target_link_libraries(${target} PRIVATE ${top})
  get_property(libs GLOBAL PROPERTY VANTOR_LIBS)
  foreach(lib ${libs})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()

# vantor_tests(<folder>): every tests/<sub>/<name>.cpp becomes the test
# executable test_<sub>_<name>. A file that defines main() links plain gtest.
# tests/<sub>/<name>.cmake, when present, is included with VANTOR_TEST set.
function(vantor_tests dir)
  file(GLOB subdirs LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/${dir}/*")
  foreach(sub ${subdirs})
    if(NOT IS_DIRECTORY ${sub})
      continue()
    endif()
    get_filename_component(subname ${sub} NAME)
    if(subname STREQUAL "fuzz")
      continue()
    endif()
    file(GLOB tests CONFIGURE_DEPENDS "${sub}/*.cpp")
    foreach(src ${tests})
      get_filename_component(stem ${src} NAME_WE)
      set(exe test_${subname}_${stem})
      add_executable(${exe} ${src})
      vantor_link_used(${exe} ${src})
      file(READ ${src} content)
      if(content MATCHES "int[ \t]+main[ \t]*\\(")
        target_link_libraries(${exe} PRIVATE GTest::gtest GTest::gmock Threads::Threads)
      else()
        target_link_libraries(${exe} PRIVATE GTest::gtest_main GTest::gmock Threads::Threads)
      endif()
      target_compile_definitions(${exe} PRIVATE
        VANTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VANTOR_BINARY_DIR="${PROJECT_BINARY_DIR}"
        VANTOR_TEST_WORKDIR="${PROJECT_BINARY_DIR}/testrun/${exe}")
      file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/testrun/${exe}")
      set(env "")
      if(stem MATCHES "_gl$")
        # Mesa's GL context keeps allocations until process exit, and
        # llvmpipe's own rasteriser threads race inside the driver under
        # ThreadSanitizer; one rasterising thread (the caller) avoids that.
        list(APPEND env "ASAN_OPTIONS=detect_leaks=0" "LP_NUM_THREADS=0")
      endif()
      set(VANTOR_TEST ${exe})
      set(VANTOR_TEST_ENV ${env})
      set(VANTOR_TEST_TIMEOUT 120)
      if(EXISTS "${sub}/${stem}.cmake")
        include("${sub}/${stem}.cmake")
      endif()
      # Every test process gets a fresh working folder of its own, and its
      # environment through env(1): a list of values does not survive
      # gtest_discover_tests' PROPERTIES.
      set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR
        "${PROJECT_SOURCE_DIR}/cmake/run-in-scratch.sh;env;${VANTOR_TEST_ENV}")
      if(NOT VANTOR_TEST_MANUAL)
        gtest_discover_tests(${exe}
          WORKING_DIRECTORY "${PROJECT_BINARY_DIR}/testrun/${exe}"
          DISCOVERY_MODE PRE_TEST
          DISCOVERY_TIMEOUT 60
          PROPERTIES TIMEOUT ${VANTOR_TEST_TIMEOUT})
        # The variable discovery fills with the executable's test names.
        if(VANTOR_TEST_LAST)
          set_property(GLOBAL APPEND PROPERTY VANTOR_TEST_LISTS_LAST ${exe}_TESTS)
        else()
          set_property(GLOBAL APPEND PROPERTY VANTOR_TEST_LISTS_FIRST ${exe}_TESTS)
        endif()
      endif()
      unset(VANTOR_TEST_MANUAL)
      unset(VANTOR_TEST_LAST)
    endforeach()
  endforeach()
  # Once the whole directory is read (the fuzz replays are added later).
  cmake_language(DEFER CALL vantor_order_last_tests)
endfunction()

# A test whose <name>.cmake sets VANTOR_TEST_LAST starts only when every
# other test of the ctest run has ended (the whole-game happy path, which
# the suite runs at its end). The discovered test names exist only when
# ctest runs, so the order is set then, by a script ctest reads after the
# discovery scripts.
function(vantor_order_last_tests)
  get_property(last GLOBAL PROPERTY VANTOR_TEST_LISTS_LAST)
  if(NOT last)
    return()
  endif()
  get_property(first GLOBAL PROPERTY VANTOR_TEST_LISTS_FIRST)
  get_property(plain DIRECTORY PROPERTY TESTS)
  set(script "${PROJECT_BINARY_DIR}/vantor_last_tests.cmake")
  file(WRITE ${script}
    "set(_vantor_before ${plain})\n"
    "foreach(_list IN ITEMS ${first})\n"
    "  list(APPEND _vantor_before \${\${_list}})\n"
    "endforeach()\n"
    "foreach(_list IN ITEMS ${last})\n"
    "  if(\${_list})\n"
    "    set_tests_properties(\${\${_list}} PROPERTIES DEPENDS \"\${_vantor_before}\")\n"
    "  endif()\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# vantor_fuzz_targets(<folder>): every <folder>/<name>.cpp defines the
# target's one body (tests/fuzz/FuzzTarget.h). With VANTOR_FUZZ (clang) it
# becomes the libFuzzer binary fuzz_<name>; otherwise the test program
# fuzz_seeds_<name>, which runs the same body over every seed of
# <folder>/corpus/<name>/ and checks that the code accepts or refuses each
# as the seed's name says.
function(vantor_fuzz_targets dir)
  file(GLOB srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
  set(support "${PROJECT_SOURCE_DIR}/${dir}/support")
  if(NOT VANTOR_FUZZ)
    # libFuzzer's entry is compiled (not linked) without clang too, so a
    # change that breaks it shows in every build and the layer check reads it.
    add_library(fuzz_entry OBJECT "${support}/libfuzzer_entry.cpp")
    target_include_directories(fuzz_entry PRIVATE "${PROJECT_SOURCE_DIR}")
  endif()
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    set(corpus "${PROJECT_SOURCE_DIR}/${dir}/corpus/${stem}")
    if(VANTOR_FUZZ)
      add_executable(fuzz_${stem} ${src} "${support}/libfuzzer_entry.cpp")
      target_compile_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
      vantor_link_used(fuzz_${stem} ${src})
    else()
      set(exe fuzz_seeds_${stem})
      add_executable(${exe} ${src} "${support}/seed_check.cpp")
      vantor_link_used(${exe} ${src})
      target_link_libraries(${exe} PRIVATE GTest::gtest_main Threads::Threads)
      target_compile_definitions(${exe} PRIVATE VANTOR_FUZZ_CORPUS="${corpus}")
      # The cases are the corpus's files, listed when the program runs: a
      # seed added, changed or removed relinks it, so that the test list is
      # made again.
      file(GLOB seeds CONFIGURE_DEPENDS "${corpus}/*")
      set_property(TARGET ${exe} APPEND PROPERTY LINK_DEPENDS ${seeds})
      # Some targets make a Resources folder in the working directory, so
      # each process runs in a scratch folder of its own, as the tests do.
      file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/testrun/${exe}")
      set_target_properties(${exe} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/cmake/run-in-scratch.sh")
      gtest_discover_tests(${exe}
        TEST_PREFIX "${exe}."
        WORKING_DIRECTORY "${PROJECT_BINARY_DIR}/testrun/${exe}"
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 120)
      # The whole-game tests that run last wait for these too.
      set_property(GLOBAL APPEND PROPERTY VANTOR_TEST_LISTS_FIRST ${exe}_TESTS)
    endif()
  endforeach()
endfunction()

# vantor_benchmarks(<folder>): every bench/<name>.cpp becomes bench_<name>.
function(vantor_benchmarks dir)
  file(GLOB srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(bench_${stem} ${src})
    vantor_link_used(bench_${stem} ${src})
    target_link_libraries(bench_${stem} PRIVATE benchmark::benchmark_main)
    target_compile_definitions(bench_${stem} PRIVATE VANTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    if(EXISTS "${PROJECT_SOURCE_DIR}/${dir}/${stem}.cmake")
      set(VANTOR_BENCH_TARGET bench_${stem})
      include("${PROJECT_SOURCE_DIR}/${dir}/${stem}.cmake")
    endif()
  endforeach()
endfunction()

# vantor_tools(<folder>): every tools/<name>/ with .cpp files becomes the
# executable <name>; tools/<name>/tool.cmake may add libraries.
function(vantor_tools dir)
  file(GLOB subdirs LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/${dir}/*")
  foreach(sub ${subdirs})
    if(NOT IS_DIRECTORY ${sub})
      continue()
    endif()
    get_filename_component(name ${sub} NAME)
    file(GLOB srcs CONFIGURE_DEPENDS "${sub}/*.cpp")
    if(NOT srcs)
      continue()
    endif()
    add_executable(${name} ${srcs})
    vantor_link_used(${name} ${srcs})
    set(VANTOR_TOOL ${name})
    if(EXISTS "${sub}/tool.cmake")
      include("${sub}/tool.cmake")
    endif()
  endforeach()
endfunction()
