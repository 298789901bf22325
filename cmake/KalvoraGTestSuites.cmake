# Included by CTest before the tests run: lists the cases of one GoogleTest
# program and writes a CTest file with one test per test suite, which runs
# the suite's cases in one process.
#
# A test program here loads the whole game with the sanitizers, which costs a
# quarter of a second of relocations and shadow memory before its first case;
# one process a case spent more on that than on most of the cases.

# kalvora_gtest_suites(EXE OUT WORKDIR TIMEOUT CASE_TIMEOUT LIST_TIMEOUT PROPS)
# PROPS: more properties of each suite, as the CMake code of their arguments.
# A suite's time limit is TIMEOUT for its first case and CASE_TIMEOUT more for
# each further one; its cost grows with its cases, so that CTest starts the
# long suites first.
function(kalvora_gtest_suites exe out workdir timeout case_timeout list_timeout props)
  execute_process(
    COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}"
    TIMEOUT ${list_timeout}
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${exe} --gtest_list_tests failed (${result}):\n${listing}${listing_errors}")
  endif()

  # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.",
  # perhaps followed by "  # TypeParam = ..."); case lines are indented.
  # Only the names matter here: nothing in a line may split or join list items.
  string(REGEX REPLACE "[][;]" "_" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites "")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    elseif(suite AND line MATCHES "^  [^ ]")
      math(EXPR cases_${suite} "${cases_${suite}} + 1")
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    if(cases_${suite} EQUAL 0)
      continue()
    endif()
    math(EXPR limit "${timeout} + ${case_timeout} * (${cases_${suite}} - 1)")
    # About a quarter of a second a case, in the seconds CTest measures later.
    math(EXPR whole "${cases_${suite}} / 4")
    math(EXPR quarters "${cases_${suite}} % 4 * 25")
    string(APPEND script
      "add_test([==[${suite}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
      " TIMEOUT ${limit} COST ${whole}.${quarters} ${props})\n")
  endforeach()
  file(WRITE "${out}" "${script}")
endfunction()
