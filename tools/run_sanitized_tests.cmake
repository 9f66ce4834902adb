# Builds one test executable in its own tree with a sanitizer and runs it; any sanitizer report
# fails the run. Used by the optional sanitizer tests:
#   cmake -DSOURCE_DIR=<repo> -DBUILD_DIR=<tree> -DSANITIZER=thread -DTEST_TARGET=<target> -P run_sanitized_tests.cmake
foreach(required SOURCE_DIR BUILD_DIR SANITIZER TEST_TARGET)
    if(NOT ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()

find_program(CLANG_C clang-14 REQUIRED)
find_program(CLANG_CXX clang++-14 REQUIRED)

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
        -DCMAKE_C_COMPILER=${CLANG_C} -DCMAKE_CXX_COMPILER=${CLANG_CXX}
        -DFENWA_SANITIZE=${SANITIZER} -DFENWA_BUILD_BENCH=OFF
    RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring the ${SANITIZER} build failed")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TEST_TARGET} -j4
    RESULT_VARIABLE built)
if(NOT built EQUAL 0)
    message(FATAL_ERROR "building ${TEST_TARGET} with ${SANITIZER} failed")
endif()

# clang-14's sanitizer runtimes can fail to map their shadow memory when the kernel randomises
# the address space with more bits than they expect; setarch -R runs the tests without it.
find_program(SETARCH setarch)
set(launcher)
if(SETARCH)
    execute_process(COMMAND uname -m OUTPUT_VARIABLE machine OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(launcher ${SETARCH} ${machine} -R)
endif()

set(ENV{TSAN_OPTIONS} "halt_on_error=1 second_deadlock_stack=1")
set(ENV{ASAN_OPTIONS} "halt_on_error=1")
set(ENV{UBSAN_OPTIONS} "halt_on_error=1 print_stacktrace=1")
execute_process(COMMAND ${launcher} ${BUILD_DIR}/tests/${TEST_TARGET}
    WORKING_DIRECTORY ${BUILD_DIR}
    RESULT_VARIABLE passed)
if(NOT passed EQUAL 0)
    message(FATAL_ERROR "${TEST_TARGET} under ${SANITIZER} failed (${passed})")
endif()
