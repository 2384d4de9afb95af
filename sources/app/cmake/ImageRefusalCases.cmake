# Images of the wrong size, checked where the configuration checks them and where the
# build writes them: each must stop the command, with an error that gives the size found,
# and the build must write no source. The right size passes both.
#   cmake -DWORK=<scratch folder> -P ImageRefusalCases.cmake
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/CarriedImage.cmake")
if(NOT WORK)
  message(FATAL_ERROR "WORK is required")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

file(WRITE "${WORK}/short-image.bin" "not an image")
math(EXPR one_too_many "${q7_firmware_image_size} + 1")
string(REPEAT "x" ${one_too_many} long)
file(WRITE "${WORK}/long-image.bin" "${long}")
string(REPEAT "x" ${q7_firmware_image_size} exact)
file(WRITE "${WORK}/exact-image.bin" "${exact}")

set(checker -P "${CMAKE_CURRENT_LIST_DIR}/CarriedImage.cmake")
set(generator -DOUTPUT=${WORK}/image.cpp -P "${CMAKE_CURRENT_LIST_DIR}/GenerateFirmwareImage.cmake")
set(short_error "short-image.bin is 12 bytes; the controller's image is exactly 393216 bytes")
set(long_error "long-image.bin is 393217 bytes; the controller's image is exactly 393216 bytes")

# name | file | command | the variable holding the expected error (the errors hold a ";",
# which would split a list), or nothing when the command must pass
set(cases
    "configuration, 12 bytes|short-image.bin|checker|short_error"
    "configuration, one byte too many|long-image.bin|checker|long_error"
    "configuration, the right size|exact-image.bin|checker|"
    "build, 12 bytes|short-image.bin|generator|short_error"
    "build, one byte too many|long-image.bin|generator|long_error"
    "build, the right size|exact-image.bin|generator|")
set(wrong 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 image)
  list(GET fields 2 command)
  list(LENGTH fields count)
  set(expected "")
  if(count GREATER 3)
    list(GET fields 3 error)
    set(expected "${${error}}")
  endif()
  file(REMOVE "${WORK}/image.cpp")
  if(command STREQUAL "checker")
    set(arguments -DIMAGE=${WORK}/${image} ${checker})
  else()
    set(arguments -DIMAGE_FILE=${WORK}/${image} ${generator})
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  set(verdict "")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      set(verdict "refused the right size: ${output}")
    elseif(command STREQUAL "generator" AND NOT EXISTS "${WORK}/image.cpp")
      set(verdict "wrote no source")
    endif()
  else()
    # CMake may break a long message across lines: compare the words alone.
    string(REGEX REPLACE "[ \t\r\n]+" " " words "${output}")
    string(FIND "${words}" "${expected}" at)
    if(result EQUAL 0)
      set(verdict "passed")
    elseif(at EQUAL -1)
      set(verdict "failed without \"${expected}\": ${output}")
    elseif(EXISTS "${WORK}/image.cpp")
      set(verdict "wrote the source all the same")
    endif()
  endif()
  if(verdict STREQUAL "")
    message(STATUS "ok: ${name}")
  else()
    message(STATUS "WRONG: ${name}: ${verdict}")
    math(EXPR wrong "${wrong} + 1")
  endif()
endforeach()
if(NOT wrong EQUAL 0)
  message(FATAL_ERROR "${wrong} of the image cases went wrong")
endif()
