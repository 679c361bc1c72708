# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

set(QELT_WARNINGS -Wall -Wextra)
set(QELT_STRICT_WARNINGS ${QELT_WARNINGS} -Werror)
# Tests, benchmarks and test peers keep line tables only (a failing test's stack still names its
# lines): full debug information of their sources was a third of their compile time and most of
# what the linker moved. The program's own libraries keep full debug information. Test sources
# are optimised less (a tenth of their compile time; the code they test is the libraries'), while
# benchmarks keep the build's optimisation, since the code they time is partly inlined into them.
set(QELT_BENCH_COMPILE_OPTIONS ${QELT_WARNINGS} -g1)
set(QELT_TEST_COMPILE_OPTIONS ${QELT_BENCH_COMPILE_OPTIONS} -O1)
# Headers compiled once and reused (named in angle brackets, so the generated header reads the
# same in every checkout and the compiler cache serves other clones).
set(QELT_TEST_PRECOMPILED_HEADERS <gtest/gtest.h> <gmock/gmock.h>)
set(QELT_WX_PRECOMPILED_HEADERS <wx/wx.h> <wx/dcbuffer.h> <wx/filedlg.h> <wx/imaglist.h>)

# qelt_glob_sources(<variable> [FOLDERS subfolders...]): every .cpp of the calling folder and of the
# named subfolders (a folder split by document kind keeps one library).
function(qelt_glob_sources variable)
  cmake_parse_arguments(ARG "" "" "FOLDERS" ${ARGN})
  set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(folder IN LISTS ARG_FOLDERS)
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  endforeach()
  file(GLOB globbed CONFIGURE_DEPENDS ${patterns})
  set(${variable} ${globbed} PARENT_SCOPE)
endfunction()

# qelt_library(<name> [SOURCES files...] [GLOB [FOLDERS subfolders...]] [DEPS targets...])
# A static library `qelt_<name>` built from the listed sources, or from every .cpp of the
# calling folder (and of FOLDERS) with GLOB. Headers are included as "<folder>/<file>.h" from src/.
function(qelt_library name)
  cmake_parse_arguments(ARG "GLOB" "" "SOURCES;DEPS;FOLDERS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_GLOB)
    qelt_glob_sources(globbed FOLDERS ${ARG_FOLDERS})
    list(APPEND sources ${globbed})
  endif()
  add_library(qelt_${name} STATIC ${sources})
  target_include_directories(qelt_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(qelt_${name} PRIVATE ${QELT_STRICT_WARNINGS})
  target_link_libraries(qelt_${name} PUBLIC ${ARG_DEPS})
endfunction()

# Test sources are compiled a few to one compile, so that the headers they share are read once for
# the batch. The files of a batch are one translation unit: the names in the anonymous namespaces
# of one test binary's files must differ (README says so to developers). A batch includes its files
# by their path under tests/, so it reads the same in every checkout and the compiler cache serves
# other clones.
set(QELT_TEST_BATCH_SIZE 8)

# qelt_batch_test_sources(<variable> <target> <sources...>): the sources with those under tests/
# gathered into batch files of QELT_TEST_BATCH_SIZE; the others stay as they are.
function(qelt_batch_test_sources variable target)
  set(tests_dir "${PROJECT_SOURCE_DIR}/tests")
  set(kept "")
  set(batched "")
  foreach(source IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX tests_dir "${path}" NORMALIZE under_tests)
    if(under_tests)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${tests_dir}")
      list(APPEND batched "${path}")
    else()
      list(APPEND kept "${source}")
    endif()
  endforeach()
  list(LENGTH batched count)
  set(index 0)
  while(index LESS count)
    list(SUBLIST batched ${index} ${QELT_TEST_BATCH_SIZE} batch)
    list(TRANSFORM batch REPLACE "(.+)" "#include \"\\1\"")
    list(JOIN batch "\n" content)
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${index}.cpp")
    file(CONFIGURE OUTPUT "${file}" CONTENT "${content}\n" @ONLY)
    list(APPEND kept "${file}")
    math(EXPR index "${index} + ${QELT_TEST_BATCH_SIZE}")
  endwhile()
  set(${variable} ${kept} PARENT_SCOPE)
endfunction()

# qelt_test(<name> [SOURCES files...] [GLOB [FOLDERS subfolders...]] [DEPS targets...] [LABELS labels...]
#           [ENVIRONMENT NAME=value...] [TEST_PREFIX prefix] [OWN_COMPILE_FLAGS])
# With the label "ui" the binary is a window test: it starts the toolkit and runs under Xvfb.
# One GoogleTest binary `qelt_<name>_tests` in build/bin, its cases discovered when ctest runs,
# so building never needs a display. Tests find their fixtures through testing::test_data_dir(). A binary that
# runs cases another binary also has names them with TEST_PREFIX, so that no two tests share a name.
function(qelt_test name)
  cmake_parse_arguments(ARG "GLOB;OWN_COMPILE_FLAGS" "TEST_PREFIX" "SOURCES;DEPS;LABELS;ENVIRONMENT;FOLDERS" ${ARGN})
  set(sources ${ARG_SOURCES})
  if(ARG_GLOB)
    qelt_glob_sources(globbed FOLDERS ${ARG_FOLDERS})
    list(APPEND sources ${globbed})
  endif()
  set(target qelt_${name}_tests)
  qelt_batch_test_sources(sources ${target} ${sources})
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${QELT_TEST_COMPILE_OPTIONS})
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} qelt_testing GTest::gtest GTest::gmock)
  # Tests load the language files beside the program; building a test alone builds them too.
  add_dependencies(${target} qelt_language_data)
  # Window tests get a main() that starts the toolkit first; the others the plain one. Each kind
  # reuses the precompiled headers of its test library, unless the binary compiles with flags of
  # its own that those headers were not made with (the compiler would refuse them).
  if("ui" IN_LIST ARG_LABELS)
    target_link_libraries(${target} PRIVATE qelt_testing_ui)
    set(headers_from qelt_testing_ui)
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
    set(headers_from qelt_testing)
  endif()
  if(NOT ARG_OWN_COMPILE_FLAGS)
    target_precompile_headers(${target} REUSE_FROM ${headers_from})
  endif()
  set(properties "")
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  # Window tests run at once on one display take each other's keyboard focus and clipboard. Each
  # takes one of the virtual displays that scripts/test hands ctest as resources (testing/ui_main.cpp
  # turns the grant into DISPLAY); run without them, the tests of one display take turns there.
  if("ui" IN_LIST ARG_LABELS)
    list(APPEND properties RESOURCE_GROUPS "displays:1")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${QELT_BIN_DIR}"
    TEST_PREFIX "${ARG_TEST_PREFIX}"
    PROPERTIES ${properties})
  # The environment is a list: gtest_discover_tests would flatten it into the property list, where
  # a second item is read as the next property's name. It is set after the discovery instead, on
  # the tests it listed.
  if(ARG_ENVIRONMENT)
    set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
    file(WRITE "${file}" "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
  endif()
endfunction()

# qelt_sanitized_test(<name> SOURCES files... DEPS targets...)
# A test binary whose sources, the code under test among them, are compiled with AddressSanitizer
# and UndefinedBehaviorSanitizer, stopping at the first finding. GCC's "undefined" leaves out
# float-cast-overflow (a double out of range converted to an integer), so it is asked for by name;
# float-divide-by-zero stays off, since some limits divide into infinity on purpose. The libraries
# in DEPS stay uninstrumented. Its cases are named "sanitized.<suite>.<case>".
function(qelt_sanitized_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  qelt_test(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} TEST_PREFIX "sanitized." OWN_COMPILE_FLAGS
    ENVIRONMENT UBSAN_OPTIONS=print_stacktrace=1)
  target_compile_options(qelt_${name}_tests PRIVATE
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(qelt_${name}_tests PRIVATE -fsanitize=address,undefined)
endfunction()

# qelt_benchmark(<name> SOURCES files... DEPS targets...): a Google Benchmark program, built, never run by ctest.
function(qelt_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(qelt_${name}_bench ${ARG_SOURCES})
  target_compile_options(qelt_${name}_bench PRIVATE ${QELT_BENCH_COMPILE_OPTIONS})
  target_link_libraries(qelt_${name}_bench PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# qelt_fuzzer(<name> SOURCES files... DEPS targets...): a libFuzzer target (QELT_FUZZ builds with clang-14).
function(qelt_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
  add_dependencies(qelt_fuzz_targets fuzz_${name})
endfunction()

# qelt_precompile_wx_headers(<target>): window targets compile the toolkit's headers once.
function(qelt_precompile_wx_headers target)
  target_precompile_headers(${target} PRIVATE ${QELT_WX_PRECOMPILED_HEADERS})
endfunction()

# qelt_reuse_wx_headers(<target> <from>): the target's sources use the toolkit's headers that <from>
# compiled instead of compiling their own (each such compile takes ~13 processor-seconds and leaves a
# file of ~180 MB). Both must compile with the same flags; where they differ, -Winvalid-pch says so.
function(qelt_reuse_wx_headers target from)
  target_precompile_headers(${target} REUSE_FROM ${from})
endfunction()

# qelt_check_layers(<folders...>): the folders of src/ from the bottom up. Fails the configuration,
# naming both folders, when a library of one folder links a library of a folder listed after it,
# so the layering that the list shows is the one the build has.
function(qelt_check_layers)
  set(layers ${ARGN})
  set(targets "")
  foreach(folder IN LISTS layers)
    qelt_collect_targets("${CMAKE_CURRENT_SOURCE_DIR}/${folder}" targets)
  endforeach()
  foreach(target IN LISTS targets)
    qelt_layer_of(${target} own_folder own_index)
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      list(APPEND links ${direct})
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    list(APPEND links ${interface})
    foreach(link IN LISTS links)
      if(NOT TARGET "${link}")
        continue()
      endif()
      qelt_layer_of(${link} link_folder link_index)
      if(link_index GREATER own_index)
        message(FATAL_ERROR "src/${own_folder} (${target}) links ${link} of src/${link_folder}, "
          "which src/CMakeLists.txt lists above it: a folder may only use the folders below it.")
      endif()
    endforeach()
  endforeach()
endfunction()

# The targets defined in a folder and its subfolders.
function(qelt_collect_targets directory variable)
  get_property(here DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  set(all ${${variable}} ${here})
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    qelt_collect_targets("${subdirectory}" all)
  endforeach()
  set(${variable} ${all} PARENT_SCOPE)
endfunction()

# The top folder of src/ that defines a target and its place in the layer list; -1 outside src/.
function(qelt_layer_of target folder_variable index_variable)
  get_target_property(imported ${target} IMPORTED)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(folder "")
  if(NOT imported AND source_dir MATCHES "^${PROJECT_SOURCE_DIR}/src/([^/]+)")
    set(folder "${CMAKE_MATCH_1}")
  endif()
  list(FIND layers "${folder}" index)
  set(${folder_variable} "${folder}" PARENT_SCOPE)
  set(${index_variable} ${index} PARENT_SCOPE)
endfunction()
