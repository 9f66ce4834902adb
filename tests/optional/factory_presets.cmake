# The factory catalogue is generated: regenerate it from its voicings and fail when the committed file differs.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
    add_test(NAME factory_presets_up_to_date
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/make_factory_presets.py --check)
    set_tests_properties(factory_presets_up_to_date PROPERTIES LABELS optional)
endif()
