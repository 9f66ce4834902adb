# Fuzz target for the release-record checks (token decoding, signature verification, the DER key
# block and the record fields). With clang and -DFENWA_LIBFUZZER=ON it is a libFuzzer program;
# otherwise its own mutation driver runs a fixed number of rounds as an optional test.
option(FENWA_LIBFUZZER "Build the fuzz targets with libFuzzer (clang only)" OFF)

add_executable(fuzz_release_token
    ${PROJECT_SOURCE_DIR}/tools/fuzz_release_token.cpp
    ${PROJECT_SOURCE_DIR}/tests/updates/ReleaseSigning.cpp)
fenwa_link_shared_code(fuzz_release_token)

if(FENWA_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_definitions(fuzz_release_token PRIVATE FENWA_LIBFUZZER=1)
    target_compile_options(fuzz_release_token PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_release_token PRIVATE -fsanitize=fuzzer)
    add_test(NAME fuzz_release_token COMMAND fuzz_release_token -max_total_time=60)
else()
    add_test(NAME fuzz_release_token COMMAND fuzz_release_token 20000)
endif()
set_tests_properties(fuzz_release_token PROPERTIES LABELS optional TIMEOUT 600)
