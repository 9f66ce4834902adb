# Every default test under AddressSanitizer and UndefinedBehaviorSanitizer (GCC): a second build
# tree with FENWA_SANITIZE=address,undefined, where any report of undefined behaviour ends the
# run. Slow (it builds JUCE and every test once more): `ctest -L asan --output-on-failure`.
add_test(NAME default_tests_asan_ubsan
    COMMAND ${CMAKE_COMMAND}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DBUILD_DIR=${CMAKE_BINARY_DIR}/asan
        -DSANITIZER=address,undefined
        -DEXTRA_FLAGS=-fno-sanitize-recover=undefined
        -DCOMPILER=gcc
        -DTEST_TARGET=all
        -DJOBS=3
        -P ${PROJECT_SOURCE_DIR}/tools/run_sanitized_tests.cmake)
set_tests_properties(default_tests_asan_ubsan PROPERTIES LABELS "optional;asan" TIMEOUT 7200)
