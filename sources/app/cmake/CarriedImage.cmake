# The firmware image the updater carries: a real one named by Q7_FIRMWARE_IMAGE, or, when
# none is given, the generated stand-in. A real image is checked here, when the build is
# configured, so that a wrong file never reaches a controller.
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

# Run as a script: cmake -DIMAGE=<file> -P CarriedImage.cmake checks one file.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  q7_check_firmware_image("${IMAGE}")
endif()
