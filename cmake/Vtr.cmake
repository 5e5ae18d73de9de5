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
  # The discovered tests take the list through one more level of CMake lists: keep it whole.
  string(REPLACE ";" "\\;" _env "${_env}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "${_env}")
endfunction()
