# The pitch tests under ThreadSanitizer: configures a second build tree with clang-14 and
# FENWA_SANITIZE=thread, builds fenwa_pitch_tests there and runs it. Slow (it builds JUCE once
# more), so it is optional: `ctest -L tsan --output-on-failure`.
add_test(NAME pitch_tsan
    COMMAND ${CMAKE_COMMAND}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
        -DBUILD_DIR=${CMAKE_BINARY_DIR}/tsan
        -DSANITIZER=thread
        -DTEST_TARGET=fenwa_pitch_tests
        -P ${PROJECT_SOURCE_DIR}/tools/run_sanitized_tests.cmake)
set_tests_properties(pitch_tsan PROPERTIES LABELS "optional;tsan" TIMEOUT 5400)
