# The editor's artwork is generated: redraw it in memory and fail when a committed picture differs.
# Needs Debian's python3 with python3-pil and python3-numpy (tools/install-deps.sh).
find_program(FENWA_DEBIAN_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(FENWA_DEBIAN_PYTHON)
    add_test(NAME artwork_up_to_date
        COMMAND ${FENWA_DEBIAN_PYTHON} ${CMAKE_SOURCE_DIR}/tools/art/make_artwork.py --check)
    set_tests_properties(artwork_up_to_date PROPERTIES LABELS optional TIMEOUT 300)
    # The comparison itself: rounding-sized differences pass, real changes fail.
    add_test(NAME artwork_comparison
        COMMAND ${FENWA_DEBIAN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/optional/artwork_compare_test.py)
    set_tests_properties(artwork_comparison PROPERTIES LABELS optional TIMEOUT 60)
endif()
