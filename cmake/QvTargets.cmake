# qv_library(<name> [GUI] SOURCES ... LIBS ...)
#   A static library for one area. Libraries without GUI must not reach Qt Widgets;
#   the check below keeps that rule from eroding.
function(qv_library name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(NOT A_GUI)
    set_property(TARGET ${name} PROPERTY QV_NON_VISUAL TRUE)
    foreach(lib IN LISTS A_LIBS)
      if(lib MATCHES "Widgets")
        message(FATAL_ERROR "${name} is non-visual and must not link ${lib}")
      endif()
    endforeach()
  endif()
endfunction()

# A test's TIMEOUT (120 s unless given) is what it needs on a quiet machine, with room to
# spare. Under the sanitizers on a machine whose every core is busy (a shared build
# server, the fuzzers or another build running) tests take up to three times as long,
# so ctest waits this many times the given time: the time-out only ends a hang.
set(QV_TEST_TIMEOUT_FACTOR 3 CACHE STRING "ctest waits this many times a test's TIMEOUT before ending it")

# qv_gtest(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
#   A GoogleTest program; every test runs in its own process with its own
#   temporary program folder (see tests/support/gtest_main.cpp).
function(qv_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${QV_TEST_TIMEOUT_FACTOR}")
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE qv_test_support ${A_LIBS} GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  include(GoogleTest)
  # Discovered tests take each property as one value: a list in ENVIRONMENT would
  # swallow the properties after it (TIMEOUT, LABELS), hence the second variable
  # goes through ENVIRONMENT_MODIFICATION.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      ENVIRONMENT_MODIFICATION "QV_TEST_ARTIFACTS=set:${PROJECT_BINARY_DIR}/test-artifacts"
      TIMEOUT ${A_TIMEOUT}
      LABELS "${A_LABELS}")
endfunction()

# qv_qtest(<name> SOURCES ... LIBS ...)
#   A Qt Test program for a window, run headless.
function(qv_qtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${QV_TEST_TIMEOUT_FACTOR}")
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE qv_qtest_support ${A_LIBS} Qt6::Test)
  target_compile_options(${name} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QV_TEST_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts"
    TIMEOUT ${A_TIMEOUT}
    LABELS "gui;${A_LABELS}")
endfunction()

# Adds every immediate sub-folder that has a CMakeLists.txt, so an area grows by
# adding a folder, without touching its parent's list. QV_SKIP_DIRS, a regular
# expression of paths from the top (e.g. "app/widgets|tests/app/widgets"), leaves
# folders out of a build while they are being reworked.
macro(qv_add_subdirectories)
  file(GLOB _qv_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _qv_children)
  foreach(_qv_child IN LISTS _qv_children)
    file(RELATIVE_PATH _qv_rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${_qv_child})
    if(QV_SKIP_DIRS AND _qv_rel MATCHES "^(${QV_SKIP_DIRS})$")
      message(STATUS "Skipping ${_qv_rel}")
    elseif(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_qv_child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_qv_child}/CMakeLists.txt)
      add_subdirectory(${_qv_child})
    endif()
  endforeach()
endmacro()
