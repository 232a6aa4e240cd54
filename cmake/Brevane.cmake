# Helpers that declare every target the same way.

# brv_library(<name> [LIBS <libs>...])
# A library of all the .cpp files of the calling folder; the folder's parent (src/) is the include root,
# so units are included as "rtl/Format.h", "core/GeoTransform.h".
function(brv_library name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources MATCHES "\\.cpp")
        # A folder whose units are not written yet still gives a target to link against.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
        target_link_libraries(${name} INTERFACE ${ARG_LIBS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# brv_tests(LIBS <libs>... [GUI] [TIMEOUT <seconds>])
# Every <Name>_test.cpp of the calling folder becomes one GoogleTest program. Its CTest label is the
# folder's name, plus the labels a line "// labels: a b" near the top of the file names. A test file with a
# line "// test-main: gui" runs under a QApplication (widgets, offscreen) instead of a QCoreApplication. Its
# tests' time limit is the preset's, or the folder's TIMEOUT, or what a line "// timeout: <seconds>" says.
function(brv_tests)
    cmake_parse_arguments(ARG "GUI" "TIMEOUT" "LIBS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    foreach(test_source IN LISTS tests)
        get_filename_component(test_name ${test_source} NAME_WE)
        set(target ${folder}_${test_name})
        add_executable(${target} ${test_source})
        file(STRINGS ${test_source} gui_lines REGEX "^// test-main: gui" LIMIT_COUNT 1)
        if(ARG_GUI OR gui_lines)
            target_link_libraries(${target} PRIVATE brv_test_main_gui ${ARG_LIBS})
        else()
            target_link_libraries(${target} PRIVATE brv_test_main ${ARG_LIBS})
        endif()
        set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
        if(TARGET brv_install_tree)
            add_dependencies(${target} brv_install_tree)
        endif()
        set(labels ${folder})
        file(STRINGS ${test_source} label_lines REGEX "^// labels:" LIMIT_COUNT 1)
        if(label_lines)
            string(REGEX REPLACE "^// labels:[ ]*" "" extra "${label_lines}")
            separate_arguments(extra UNIX_COMMAND "${extra}")
            list(APPEND labels ${extra})
        endif()
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            DISCOVERY_TIMEOUT 60)
        # The labels are set once the tests are discovered: the discovery script splits a list-valued
        # property into separate arguments, which would keep only the first label.
        # A folder whose tests run a whole program may give them a time limit of their own, which ctest
        # keeps over the preset's default.
        set(properties "LABELS \"${labels}\"")
        set(timeout ${ARG_TIMEOUT})
        file(STRINGS ${test_source} timeout_lines REGEX "^// timeout: [0-9]+$" LIMIT_COUNT 1)
        if(timeout_lines)
            string(REGEX REPLACE "^// timeout: " "" timeout "${timeout_lines}")
        endif()
        if(timeout)
            string(APPEND properties " TIMEOUT ${timeout}")
        endif()
        set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
        file(WRITE ${label_file}
            "if(${target}_TESTS)\n"
            "  set_tests_properties(\${${target}_TESTS} PROPERTIES ${properties})\n"
            "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
    endforeach()
endfunction()
