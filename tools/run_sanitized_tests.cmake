# Builds test executables in their own tree with a sanitizer and runs them; any sanitizer report
# fails the run. Used by the optional sanitizer tests:
#   cmake -DSOURCE_DIR=<repo> -DBUILD_DIR=<tree> -DSANITIZER=thread -DTEST_TARGET=<target> -P run_sanitized_tests.cmake
# TEST_TARGET "all" builds everything and runs every default test (ctest -LE optional) in that tree.
# Optional: COMPILER clang (clang-14, the default) or gcc; EXTRA_FLAGS for every compile (one
# string); JOBS, the build's parallel jobs (4).
foreach(required SOURCE_DIR BUILD_DIR SANITIZER TEST_TARGET)
    if(NOT ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()
if(NOT JOBS)
    set(JOBS 4)
endif()

if(COMPILER STREQUAL "gcc")
    find_program(SANITIZED_C gcc REQUIRED)
    find_program(SANITIZED_CXX g++ REQUIRED)
else()
    find_program(SANITIZED_C clang-14 REQUIRED)
    find_program(SANITIZED_CXX clang++-14 REQUIRED)
endif()

execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
        -DCMAKE_C_COMPILER=${SANITIZED_C} -DCMAKE_CXX_COMPILER=${SANITIZED_CXX}
        "-DCMAKE_C_FLAGS=${EXTRA_FLAGS}" "-DCMAKE_CXX_FLAGS=${EXTRA_FLAGS}"
        -DFENWA_SANITIZE=${SANITIZER} -DFENWA_BUILD_BENCH=OFF
    RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring the ${SANITIZER} build failed")
endif()

if(TEST_TARGET STREQUAL "all")
    set(build_targets)
else()
    set(build_targets --target ${TEST_TARGET})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} ${build_targets} -j${JOBS}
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
if(TEST_TARGET STREQUAL "all")
    set(run ${CMAKE_CTEST_COMMAND} -LE optional --output-on-failure -j ${JOBS})
else()
    set(run ${BUILD_DIR}/tests/${TEST_TARGET})
endif()
execute_process(COMMAND ${launcher} ${run}
    WORKING_DIRECTORY ${BUILD_DIR}
    RESULT_VARIABLE passed)
if(NOT passed EQUAL 0)
    message(FATAL_ERROR "${TEST_TARGET} under ${SANITIZER} failed (${passed})")
endif()
