# Warnings and sanitizers, applied to every target of ours through this
# interface library (third-party headers come from /usr/include, which the
# compiler treats as system headers, so they stay quiet).
add_library(kalvora_options INTERFACE)

# The test builds link our libraries shared: with the sanitizers each of the
# two dozen test programs would otherwise carry its own copy of the whole game
# (about 280 MB each, 8 GB a build) and most of the build would be linking.
# Released programs stay static.
if(KALVORA_SHARED_LIBS)
  set(KALVORA_LIBRARY_KIND SHARED)
else()
  set(KALVORA_LIBRARY_KIND STATIC)
endif()

# A faster linker where there is one: every test program links the whole
# game, and with the sanitizers linking is much of the build.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" KALVORA_HAVE_LLD)
if(KALVORA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
else()
  check_linker_flag(CXX "-fuse-ld=gold" KALVORA_HAVE_GOLD)
  if(KALVORA_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()
target_compile_options(kalvora_options INTERFACE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor)
if(KALVORA_WERROR)
  target_compile_options(kalvora_options INTERFACE -Werror)
endif()
if(KALVORA_SANITIZE)
  target_compile_options(kalvora_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                   -fno-sanitize-recover=undefined)
  target_link_options(kalvora_options INTERFACE -fsanitize=address,undefined)
endif()
# A program run from its build folder finds the source and generated assets
# through these paths; an installed one uses its own share/kalvora instead.
# A package is built without them, so that it holds no path of the machine
# that built it (the tests need them, so they cannot be built then).
# Only the few sources that read them get them (kalvora_build_tree_paths):
# a folder's path on every compiler command would keep the compiler cache of
# one checkout from serving a clone of it elsewhere.
if(NOT KALVORA_BUILD_TREE_PATHS AND (KALVORA_BUILD_TESTS OR KALVORA_BUILD_BENCH))
  message(FATAL_ERROR "KALVORA_BUILD_TREE_PATHS=OFF needs KALVORA_BUILD_TESTS=OFF and KALVORA_BUILD_BENCH=OFF")
endif()

# kalvora_build_tree_paths(a.cpp ...): these sources of the calling folder
# are compiled with KALVORA_SOURCE_ASSETS and KALVORA_SOURCE_DIR.
function(kalvora_build_tree_paths)
  if(KALVORA_BUILD_TREE_PATHS)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_DEFINITIONS
      KALVORA_SOURCE_ASSETS="${CMAKE_SOURCE_DIR}/assets"
      KALVORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
endfunction()

set(KALVORA_GTEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KalvoraGTestSuites.cmake")

# kalvora_add_gtest(name SOURCES a.cpp b.cpp LIBS lib1 lib2 [TIMEOUT s] [LABELS l])
# One GoogleTest executable whose suites CTest lists one by one (each runs
# its cases in one process; TIMEOUT is the first case's limit, each further
# case of a suite adds KALVORA_GTEST_CASE_TIMEOUT).
set(KALVORA_GTEST_CASE_TIMEOUT 5)
function(kalvora_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main kalvora_options)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The properties of every suite, as CMake code. The source assets come from
  # a compile definition.
  # A suite keeps a whole core busy (see kalvora_default_cores).
  set(props "ENVIRONMENT [=[KALVORA_BUILD_DIR=${CMAKE_BINARY_DIR}]=] RESOURCE_GROUPS cores:4")
  if(ARG_LABELS)
    string(APPEND props " LABELS [=[${ARG_LABELS}]=]")
  endif()
  # The suites are listed when CTest starts, from the program as built.
  set(exe "$<TARGET_FILE:${name}>")
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(GENERATE OUTPUT "${include}" CONTENT
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${suites}]==] OR [==[${exe}]==] IS_NEWER_THAN [==[${suites}]==]
     OR [==[${include}]==] IS_NEWER_THAN [==[${suites}]==]
     OR [==[${KALVORA_GTEST_SUITES_SCRIPT}]==] IS_NEWER_THAN [==[${suites}]==])
    include([==[${KALVORA_GTEST_SUITES_SCRIPT}]==])
    kalvora_gtest_suites([==[${exe}]==] [==[${suites}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]
                         ${ARG_TIMEOUT} ${KALVORA_GTEST_CASE_TIMEOUT} 60 [==[${props}]==])
  endif()
  include([==[${suites}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# scripts/test gives CTest four slots of a resource "cores" for each core it
# may use. A GoogleTest suite takes a whole core (four slots); an end-to-end
# test may say that it keeps less busy, as most of them wait on the
# devserver's and the clients' timers. Without the resource file (plain
# ctest -j N) the slots are not counted.
# kalvora_default_cores(): the tests of the calling folder that say nothing
# take a whole core.
function(kalvora_default_cores)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(t IN LISTS tests)
    get_test_property(${t} RESOURCE_GROUPS groups)
    if(NOT groups)
      set_tests_properties(${t} PROPERTIES RESOURCE_GROUPS cores:4)
    endif()
  endforeach()
endfunction()
