# One GoogleTest executable per library, run by CTest through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR from the toolchain file).
function(q7_add_test_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${Q7_WINEPREFIX};WINEDEBUG=-all")
endfunction()
