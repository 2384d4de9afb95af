# Images of the wrong size, checked where the configuration checks them, where the build
# writes them, and at the next build of a tree that carried a good image, when the file was
# replaced by one with an older timestamp: each must stop the command, with an error that
# gives the size found, and the build must write no source. The right size passes all,
# and a build that finds the same image again does not write the source again.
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
string(REPEAT "y" ${q7_firmware_image_size} other)
file(WRITE "${WORK}/other-exact-image.bin" "${other}")

# A tree that carries an image as the updater's does, under the case's file name: built
# with the exact image, built again unchanged, then given the case's file with an older
# timestamp and built once more.
function(build_after_replacing image result_variable output_variable)
  set(tree "${WORK}/tree")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  file(COPY_FILE "${WORK}/exact-image.bin" "${tree}/${image}")
  file(WRITE "${tree}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(carried NONE)
include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CarriedImage.cmake\")
q7_add_carried_image_source(\"${WORK}/image.cpp\" \"${tree}/${image}\")
add_custom_target(program ALL DEPENDS \"${WORK}/image.cpp\")
")
  set(${result_variable} 1 PARENT_SCOPE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -G Ninja -S "${tree}" -B "${tree}/build" RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${tree}/build" RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
  endif()
  if(NOT result EQUAL 0 OR NOT EXISTS "${WORK}/image.cpp")
    set(${output_variable} "the first build failed: ${output}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${tree}/build" RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR output MATCHES "Carrying the firmware image")
    set(${output_variable} "the build of an unchanged image wrote the source again: ${output}" PARENT_SCOPE)
    return()
  endif()
  file(COPY_FILE "${WORK}/${image}" "${tree}/${image}")
  execute_process(COMMAND touch -d "2000-01-01 00:00" "${tree}/${image}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    set(${output_variable} "could not date the image back" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${tree}/build" RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  set(${result_variable} ${result} PARENT_SCOPE)
  set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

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
    "build, the right size|exact-image.bin|generator|"
    "next build, 12 bytes dated before the source|short-image.bin|rebuild|short_error"
    "next build, other bytes of the right size dated before the source|other-exact-image.bin|rebuild|")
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
  if(command STREQUAL "rebuild")
    build_after_replacing(${image} result output)
  else()
    if(command STREQUAL "checker")
      set(arguments -DIMAGE=${WORK}/${image} ${checker})
    else()
      set(arguments -DIMAGE_FILE=${WORK}/${image} ${generator})
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
  endif()
  set(verdict "")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      set(verdict "refused the right size: ${output}")
    elseif(command STREQUAL "generator" AND NOT EXISTS "${WORK}/image.cpp")
      set(verdict "wrote no source")
    elseif(command STREQUAL "rebuild")
      # The source must carry the new bytes ("y"), not the first build's ("x").
      file(READ "${WORK}/image.cpp" source)
      if(NOT source MATCHES "0x79,0x79," OR source MATCHES "0x78,0x78,")
        set(verdict "the source still carries the first image")
      endif()
    endif()
  else()
    # CMake may break a long message across lines: compare the words alone.
    string(REGEX REPLACE "[ \t\r\n]+" " " words "${output}")
    string(FIND "${words}" "${expected}" at)
    if(result EQUAL 0)
      set(verdict "passed")
    elseif(at EQUAL -1)
      set(verdict "failed without \"${expected}\": ${output}")
    elseif(NOT command STREQUAL "rebuild" AND EXISTS "${WORK}/image.cpp")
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
