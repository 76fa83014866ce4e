# Writes the ctest entries of a Google Test binary: one per test suite, as starting the binary
# costs more than most of its tests take; each case of a parameterised table apart, so that the
# long random tables still run side by side.
# cmake -D TEST_BINARY=<file> -D OUTPUT=<file.cmake> -D TIMEOUT=<seconds> -P GTestSuites.cmake
execute_process(COMMAND "${TEST_BINARY}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result
    TIMEOUT 60)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_BINARY} --gtest_list_tests failed: ${result}")
endif()

set(entries "")
set(suite "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.( |$)")
        # A suite; the names of parameterised ones carry their instantiation: Prefix/Suite.
        set(suite "${CMAKE_MATCH_1}")
        if(NOT suite MATCHES "/")
            list(APPEND entries "${suite}|${suite}.*")
        endif()
    elseif(suite MATCHES "/" AND line MATCHES "^  ([^ ]+)")
        list(APPEND entries "${suite}.${CMAKE_MATCH_1}|${suite}.${CMAKE_MATCH_1}")
    endif()
endforeach()

set(script "")
foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 filter)
    string(APPEND script
        "add_test([==[${name}]==] [==[${TEST_BINARY}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE "${OUTPUT}" "${script}")
