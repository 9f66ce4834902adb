# Fuzzing of the preset record gate and the project state restore with libFuzzer (label "optional").
# A normal build registers one test that builds the fuzz targets with clang in a build tree of
# their own (address sanitizer, coverage) and runs each for a bounded time; that tree, configured
# with FENWA_SANITIZE=fuzzer-no-link,address, defines the targets themselves.
set(FENWA_FUZZ_TARGETS import_preset_data set_state_information)

if(FENWA_SANITIZE MATCHES "fuzzer")
    foreach(name ${FENWA_FUZZ_TARGETS})
        add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/library/fuzz/fuzz_${name}.cpp)
        fenwa_link_shared_code(fuzz_${name})
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    endforeach()
else()
    find_program(FENWA_CLANGXX NAMES clang++ clang++-14)
    find_program(FENWA_CLANG NAMES clang clang-14)
    set(FENWA_FUZZ_SECONDS 60 CACHE STRING "Seconds each library fuzz target runs")
    if(FENWA_CLANGXX AND FENWA_CLANG)
        add_test(NAME library_fuzz
            COMMAND ${CMAKE_COMMAND}
                -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                -DBUILD_DIR=${CMAKE_BINARY_DIR}/fuzz
                -DCC=${FENWA_CLANG} -DCXX=${FENWA_CLANGXX}
                -DSECONDS=${FENWA_FUZZ_SECONDS}
                "-DTARGETS=${FENWA_FUZZ_TARGETS}"
                -P ${CMAKE_CURRENT_SOURCE_DIR}/library/fuzz/RunFuzzers.cmake)
        set_tests_properties(library_fuzz PROPERTIES LABELS optional TIMEOUT 3600)
    endif()
endif()
