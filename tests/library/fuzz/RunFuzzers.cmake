# Builds the library fuzz targets with clang and runs each for SECONDS, starting from the seeds
# beside this script. Fails when a build fails or a target finds a crash.
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
        -DFENWA_SANITIZE=fuzzer-no-link,address -DFENWA_BUILD_BENCH=OFF
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz build failed")
endif()

foreach(name ${TARGETS})
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --parallel 4 --target fuzz_${name} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "building fuzz_${name} failed")
    endif()
endforeach()

foreach(name ${TARGETS})
    set(corpus ${BUILD_DIR}/corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    file(GLOB seeds ${CMAKE_CURRENT_LIST_DIR}/seeds/${name}/*)
    file(COPY ${seeds} DESTINATION ${corpus})
    execute_process(
        COMMAND ${BUILD_DIR}/tests/fuzz_${name} -max_total_time=${SECONDS} -max_len=65536 -rss_limit_mb=4096
            -artifact_prefix=${BUILD_DIR}/crash-${name}- ${corpus}
        RESULT_VARIABLE status
        ERROR_VARIABLE log)
    string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second" summary "${log}")
    message(STATUS "fuzz_${name}: ${summary}")
    if(NOT status EQUAL 0)
        string(LENGTH "${log}" length)
        math(EXPR start "${length} - 4000")
        if(start LESS 0)
            set(start 0)
        endif()
        string(SUBSTRING "${log}" ${start} -1 tail)
        message(FATAL_ERROR "fuzz_${name} failed:\n${tail}")
    endif()
endforeach()
