# Third-party libraries, as imported targets under the q7:: namespace.
# Q7_DEPS_FILE is written by tools/setup.sh and names the cross-built prefixes.
if(NOT Q7_DEPS_FILE OR NOT EXISTS "${Q7_DEPS_FILE}")
  message(FATAL_ERROR "Q7_DEPS_FILE is not set: configure through tools/test.sh or tools/run.sh")
endif()
include("${Q7_DEPS_FILE}")

set(MINGW_SYSROOT /usr/x86_64-w64-mingw32)

function(q7_header_library name)
  add_library(q7::${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(q7::${name} SYSTEM INTERFACE ${ARGN})
endfunction()

function(q7_static_library name archive include_dir)
  add_library(q7::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(q7::${name} PROPERTIES IMPORTED_LOCATION "${archive}")
  target_include_directories(q7::${name} SYSTEM INTERFACE "${include_dir}")
endfunction()

# Header-only Boost parts, fmt and AGG from Debian's host packages.
q7_header_library(boost "${Q7_HOST_HEADERS}")
target_compile_definitions(q7::boost INTERFACE BOOST_ALL_NO_LIB BOOST_CHRONO_HEADER_ONLY)
target_link_libraries(q7::boost INTERFACE bcrypt)

q7_header_library(fmt "${Q7_HOST_HEADERS}")
target_compile_definitions(q7::fmt INTERFACE FMT_HEADER_ONLY)

q7_header_library(agg /usr/include/agg2)

q7_static_library(zlib "${MINGW_SYSROOT}/lib/libz.a" "${MINGW_SYSROOT}/include")

# Cross-built from Debian's sources.
q7_static_library(boost_thread "${Q7_DEP_BOOST}/lib/libboost_thread.a" "${Q7_HOST_HEADERS}")
target_compile_definitions(q7::boost_thread INTERFACE BOOST_THREAD_USE_LIB BOOST_THREAD_WIN32)
target_link_libraries(q7::boost_thread INTERFACE q7::boost)

q7_static_library(boost_filesystem "${Q7_DEP_BOOST}/lib/libboost_filesystem.a" "${Q7_HOST_HEADERS}")
target_compile_definitions(q7::boost_filesystem INTERFACE BOOST_FILESYSTEM_STATIC_LINK=1)
target_link_libraries(q7::boost_filesystem INTERFACE q7::boost bcrypt)

q7_static_library(png "${Q7_DEP_PNG}/lib/libpng16.a" "${Q7_DEP_PNG}/include")
target_link_libraries(q7::png INTERFACE q7::zlib)

q7_static_library(jpeg "${Q7_DEP_JPEG}/lib/libjpeg.a" "${Q7_DEP_JPEG}/include")
q7_static_library(lcms2 "${Q7_DEP_LCMS2}/lib/liblcms2.a" "${Q7_DEP_LCMS2}/include")
q7_static_library(freetype "${Q7_DEP_FREETYPE}/lib/libfreetype.a" "${Q7_DEP_FREETYPE}/include/freetype2")
target_link_libraries(q7::freetype INTERFACE q7::zlib)

q7_static_library(utf8proc "${Q7_DEP_UTF8PROC}/lib/libutf8proc.a" "${Q7_DEP_UTF8PROC}/include")
target_compile_definitions(q7::utf8proc INTERFACE UTF8PROC_STATIC)

# GoogleTest from Debian's sources, built with the cross compiler.
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
