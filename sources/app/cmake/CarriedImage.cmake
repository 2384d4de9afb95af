# The firmware image the updater carries: a real one named by Q7_FIRMWARE_IMAGE, or, when
# none is given, the generated stand-in. A real image is checked when the build is
# configured and again at every build, so that a wrong file never reaches a controller.
set(q7_firmware_image_size 393216)

function(q7_check_firmware_image path)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    message(FATAL_ERROR "Q7_FIRMWARE_IMAGE: no such file: ${path}")
  endif()
  file(SIZE "${path}" size)
  if(NOT size EQUAL q7_firmware_image_size)
    message(FATAL_ERROR "Q7_FIRMWARE_IMAGE: ${path} is ${size} bytes; the controller's image is exactly "
                        "${q7_firmware_image_size} bytes")
  endif()
endfunction()

# The build's rules for the carried image's source file <output>, from <image> or, when it
# is empty, the stand-in. A file replaced by one with an older timestamp (as cp -p and tar
# keep it) is no newer than the source, so the image is not judged by its timestamp: every
# build checks its size and writes its digest to a stamp, only when the digest changed,
# and the source, whose writing takes seconds, follows the stamp.
function(q7_add_carried_image_source output image)
  set(generator "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/GenerateFirmwareImage.cmake")
  if(image)
    set(stamp "${output}.digest")
    add_custom_target(q7_carried_image_check
      COMMAND "${CMAKE_COMMAND}" -DIMAGE=${image} -DDIGEST_STAMP=${stamp} -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
      BYPRODUCTS "${stamp}"
      COMMENT "Checking the firmware image ${image}"
      VERBATIM)
    set(arguments -DIMAGE_FILE=${image})
    set(comment "Carrying the firmware image ${image}")
  else()
    set(stamp "")
    set(arguments "")
    set(comment "Generating the stand-in for the carried firmware image")
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DOUTPUT=${output} ${arguments} -P "${generator}"
    DEPENDS "${generator}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" ${stamp}
    COMMENT "${comment}"
    VERBATIM)
endfunction()

# Run as a script: cmake -DIMAGE=<file> [-DDIGEST_STAMP=<stamp>] -P CarriedImage.cmake
# checks one file and, when asked, writes its digest to the stamp if that changed.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  q7_check_firmware_image("${IMAGE}")
  if(DIGEST_STAMP)
    file(SHA256 "${IMAGE}" digest)
    set(old "")
    if(EXISTS "${DIGEST_STAMP}")
      file(READ "${DIGEST_STAMP}" old)
    endif()
    if(NOT old STREQUAL "${digest}\n")
      file(WRITE "${DIGEST_STAMP}" "${digest}\n")
    endif()
  endif()
endif()
