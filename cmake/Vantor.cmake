# Helpers that turn the folder layout into targets, so that adding a source,
# a test, a tool or a benchmark file needs no edit of the CMake files.

set_property(GLOBAL PROPERTY VANTOR_LIBS "")

# vantor_library(<target> <folder> <third-party deps...>)
# A static library of every .cpp below <folder>; an interface target while
# the folder has no sources yet.
function(vantor_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
  string(TOUPPER "${name}" upper)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_compile_definitions(${name} PUBLIC VANTOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    set_property(GLOBAL APPEND PROPERTY VANTOR_LIBS ${name})
    set(${upper}_IS_INTERFACE FALSE PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
    set(${upper}_IS_INTERFACE TRUE PARENT_SCOPE)
  endif()
  # A folder may add settings of its own (extra libraries, definitions).
  if(EXISTS "${PROJECT_SOURCE_DIR}/${dir}/folder.cmake")
    set(VANTOR_TARGET ${name})
    include("${PROJECT_SOURCE_DIR}/${dir}/folder.cmake")
  endif()
endfunction()

# vantor_link_everything(<target>): an interface target that links every
# engine and game library as one group, so their mutual references resolve
# in any order.
function(vantor_link_everything name)
  get_property(libs GLOBAL PROPERTY VANTOR_LIBS)
  list(JOIN libs "," joined)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  if(libs)
    target_link_libraries(${name} INTERFACE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
  # The executable needs every object, so that self-registering types are kept.
  add_library(${name}_whole INTERFACE)
  target_include_directories(${name}_whole INTERFACE ${PROJECT_SOURCE_DIR})
  if(libs)
    target_link_libraries(${name}_whole INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${joined}>")
  endif()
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
      file(READ ${src} content)
      if(content MATCHES "int[ \t]+main[ \t]*\\(")
        target_link_libraries(${exe} PRIVATE vantor_all GTest::gtest GTest::gmock Threads::Threads)
      else()
        target_link_libraries(${exe} PRIVATE vantor_all GTest::gtest_main GTest::gmock Threads::Threads)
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
      endif()
      unset(VANTOR_TEST_MANUAL)
    endforeach()
  endforeach()
endfunction()

# vantor_fuzz_targets(<folder>): every <folder>/<name>.cpp defines
# LLVMFuzzerTestOneInput. With VANTOR_FUZZ (clang) it becomes a libFuzzer
# binary fuzz_<name>; otherwise a replay binary that runs the seed corpus
# <folder>/corpus/<name>/ as a ctest test, so regressions show up in CI.
function(vantor_fuzz_targets dir)
  file(GLOB srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
  list(FILTER srcs EXCLUDE REGEX "/replay_main\\.cpp$")
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    set(corpus "${PROJECT_SOURCE_DIR}/${dir}/corpus/${stem}")
    if(VANTOR_FUZZ)
      add_executable(fuzz_${stem} ${src})
      target_compile_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_libraries(fuzz_${stem} PRIVATE vantor_all)
    else()
      add_executable(fuzz_replay_${stem} ${src} "${PROJECT_SOURCE_DIR}/${dir}/replay_main.cpp")
      target_link_libraries(fuzz_replay_${stem} PRIVATE vantor_all)
      add_test(NAME fuzz_replay_${stem} COMMAND fuzz_replay_${stem} ${corpus})
      set_tests_properties(fuzz_replay_${stem} PROPERTIES TIMEOUT 120)
    endif()
  endforeach()
endfunction()

# vantor_benchmarks(<folder>): every bench/<name>.cpp becomes bench_<name>.
function(vantor_benchmarks dir)
  file(GLOB srcs CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(bench_${stem} ${src})
    target_link_libraries(bench_${stem} PRIVATE vantor_all benchmark::benchmark_main)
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
    target_link_libraries(${name} PRIVATE vantor_all)
    set(VANTOR_TOOL ${name})
    if(EXISTS "${sub}/tool.cmake")
      include("${sub}/tool.cmake")
    endif()
  endforeach()
endfunction()
