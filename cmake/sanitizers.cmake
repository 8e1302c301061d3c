# Sanitizer builds of the host and its native suite, each in a build folder of its own:
#   KORVANE_SANITIZE=address,undefined  AddressSanitizer and UndefinedBehaviorSanitizer
#   KORVANE_SANITIZE=thread             ThreadSanitizer
# Both stop at the first report (no recovery), so a report fails the test that caused it.
# They need clang: libFuzzer and the sanitizer runtimes come with Debian's clang-19 and
# libclang-rt-19-dev. KORVANE_FUZZ adds the fuzz targets of tests/fuzz to an
# address,undefined build and instruments the libraries for libFuzzer's coverage.
set(KORVANE_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread (clang)")
option(KORVANE_FUZZ "Build the libFuzzer targets (with KORVANE_SANITIZE=address,undefined)" OFF)

if(KORVANE_FUZZ AND NOT KORVANE_SANITIZE STREQUAL "address,undefined")
  message(FATAL_ERROR "KORVANE_FUZZ needs KORVANE_SANITIZE=address,undefined")
endif()

if(KORVANE_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KORVANE_SANITIZE needs clang (CXX=clang++-19)")
  endif()
  set(korvane_sanitizer_flags -fsanitize=${KORVANE_SANITIZE} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  if(KORVANE_FUZZ)
    list(APPEND korvane_sanitizer_flags -fsanitize=fuzzer-no-link)
  endif()
  add_compile_options(${korvane_sanitizer_flags})
  add_link_options(${korvane_sanitizer_flags})
endif()

# The page extension is loaded into WebKit's web process, which carries no sanitizer
# runtime: a module built with one could not be loaded there, so it is built plainly.
function(korvane_build_unsanitized target)
  if(KORVANE_SANITIZE)
    get_target_property(options ${target} COMPILE_OPTIONS)
    list(REMOVE_ITEM options ${korvane_sanitizer_flags})
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}" LINK_OPTIONS "")
  endif()
endfunction()
