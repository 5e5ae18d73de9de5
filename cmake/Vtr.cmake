# Helpers shared by the project's CMake files.

# Adds a folder only when it has a CMakeLists.txt, so subsystems can land one at a time.
function(vtr_add_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# vtr_add_test(NAME name SOURCES ... LIBS ... [GUI] [ENV VAR=value ...])
# A GoogleTest program registered with CTest, one CTest test per test case.
# GUI tests get a QApplication on the offscreen platform (tests/support/GuiTestMain.cpp);
# the others a QCoreApplication (tests/support/TestMain.cpp).
function(vtr_add_test)
  cmake_parse_arguments(T "GUI" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE vtr_test_gui_main)
  else()
    target_link_libraries(${T_NAME} PRIVATE vtr_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  set(_env QT_QPA_PLATFORM=offscreen VTR_SOURCE_DIR=${PROJECT_SOURCE_DIR} VTR_BINARY_DIR=${PROJECT_BINARY_DIR} ${T_ENV})
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST)
  # gtest_discover_tests' PROPERTIES flattens a list value into separate arguments, so only the
  # first entry of ENVIRONMENT would arrive. A CTest include file that runs after the discovered
  # tests are defined sets the whole list on them (${T_NAME}_TESTS names them). The program's name
  # is their label, so a build of a few programs can run just theirs (ctest -L).
  set(_file "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_environment.cmake")
  file(GENERATE OUTPUT "${_file}" CONTENT
    "if(${T_NAME}_TESTS)\n  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES ENVIRONMENT [==[${_env}]==] LABELS ${T_NAME})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_file}")
endfunction()
