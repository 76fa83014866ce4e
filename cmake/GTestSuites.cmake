# Writes the ctest entries of a Google Test binary. Starting the binary costs more than most tests
# take (most in the sanitizer build), so a suite of several tests is one entry. A suite of one or
# two tests, and each case of a parameterised table, stays apart: the long tests live there, and
# one of them should not hold up its neighbours.
# cmake -D TEST_BINARY=<file> -D OUTPUT=<file.cmake> -D TIMEOUT=<seconds> [-D EMULATOR=<program>]
#       -P GTestSuites.cmake
# EMULATOR runs a cross-built binary (Wine for vorka_tests.exe).
execute_process(COMMAND ${EMULATOR} "${TEST_BINARY}" --gtest_list_tests
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE result
    TIMEOUT 120)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_BINARY} --gtest_list_tests failed: ${result}")
endif()

# The listing: "Suite." lines (parameterised ones named Prefix/Suite), each followed by its tests
# indented by two spaces, a parameter's description after a '#'.
set(suites "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.( |$)")
        set(suite "${CMAKE_MATCH_1}")
        string(MAKE_C_IDENTIFIER "${suite}" key)
        list(APPEND suites "${suite}")
        set(tests_${key} "")
    elseif(DEFINED suite AND line MATCHES "^  ([^ ]+)")
        list(APPEND tests_${key} "${CMAKE_MATCH_1}")
    endif()
endforeach()

set(script "")
set(launcher "")
if(EMULATOR)
    set(launcher "[==[${EMULATOR}]==] ")
endif()
macro(add_entry name filter)
    string(APPEND script
        "add_test([==[${name}]==] ${launcher}[==[${TEST_BINARY}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT})\n")
endmacro()
foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(LENGTH tests_${key} count)
    if(count GREATER 2 AND NOT suite MATCHES "/")
        add_entry("${suite}" "${suite}.*")
    else()
        foreach(test IN LISTS tests_${key})
            add_entry("${suite}.${test}" "${suite}.${test}")
        endforeach()
    endif()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
