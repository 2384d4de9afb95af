# One GoogleTest executable per library, run by CTest through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR from the toolchain file). X_INPUT marks an
# executable that moves the pointer or types through the X server, or shows windows
# whose stacking and activation it checks: the session's one display has one pointer
# and one stacking order, so such executables never run side by side. OWN_MAIN marks an
# executable whose sources hold its main.
function(q7_add_test_executable name)
  cmake_parse_arguments(ARG "X_INPUT;OWN_MAIN" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(gtest GTest::gtest_main)
  if(ARG_OWN_MAIN)
    set(gtest GTest::gtest)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock ${gtest})
  q7_add_gtest(${name})
  if(ARG_X_INPUT)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x_server_input)
  endif()
endfunction()

# The test of a GoogleTest executable target of the same name, run through Wine.
function(q7_add_gtest name)
  q7_add_gated_test(${name} ${CMAKE_CROSSCOMPILING_EMULATOR} "$<TARGET_FILE:${name}>")
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${Q7_WINEPREFIX};WINEDEBUG=-all")
endfunction()

# A GoogleTest run passes only when it exits with 0 and says at its end that its tests
# passed (cmake/gtest-gate.sh): CTest alone would read either the output or the exit code.
function(q7_add_gated_test name)
  add_test(NAME ${name} COMMAND "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/gtest-gate.sh" ${ARGN})
endfunction()
