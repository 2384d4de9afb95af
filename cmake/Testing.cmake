# One GoogleTest executable per library, run by CTest through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR from the toolchain file). X_INPUT marks an
# executable that moves the pointer or types through the X server, or shows windows
# whose stacking and activation it checks: the session's one display has one pointer
# and one stacking order, so such executables never run side by side.
function(q7_add_test_executable name)
  cmake_parse_arguments(ARG "X_INPUT" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${Q7_WINEPREFIX};WINEDEBUG=-all")
  q7_gtest_verdict(${name})
  if(ARG_X_INPUT)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x_server_input)
  endif()
endfunction()

# A GoogleTest run passes only when it says so at its end: under Wine a process that dies
# of a stack overflow can still exit with 0.
function(q7_gtest_verdict name)
  set_tests_properties(${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ tests?\\."
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
endfunction()
