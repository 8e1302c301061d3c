# Files made at configure time from the one place that holds their text: Debian's
# copyright file from LICENSE; the AppStream metadata, the manual page and Debian's
# change log from their templates, the project's version and the package
# description. Each is made again when a source changes.

# Writes Debian's machine-readable copyright file for the MIT licence in
# `license_file`: its "Copyright (c) …" line becomes the Copyright field and the
# text after it the licence text (Debian calls this licence Expat).
function(korvane_debian_copyright license_file output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license_file})
  file(READ ${license_file} text)
  if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n+(.+[^\n])\n*$")
    message(FATAL_ERROR "${license_file} has no \"Copyright (c) …\" line followed by the licence text")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  set(body "${CMAKE_MATCH_2}")
  # A field's continuation lines start with a space; an empty one is " .".
  string(REGEX REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " body "${body}")
  file(WRITE ${output}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    " ${body}\n")
endfunction()

# Writes the AppStream metadata from `template`: its description is the package
# description in `description_file`, one paragraph per block of lines.
function(korvane_metainfo template description_file output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${description_file})
  file(READ ${description_file} text)
  string(STRIP "${text}" text)
  if(text MATCHES "[<>&]")
    message(FATAL_ERROR "${description_file} holds a character that XML would need escaped")
  endif()
  string(REGEX REPLACE "\n\n+" "</p>\n    <p>" text "${text}")
  string(REGEX REPLACE "([^>])\n" "\\1 " text "${text}")
  set(korvane_metainfo_description "    <p>${text}</p>")
  configure_file(${template} ${output} @ONLY)
endfunction()

# Configures `template` into `output`, compressed as Debian wants it: gzip -9n keeps
# no name or time in the header, so the same text always gives the same bytes.
function(korvane_configure_gzipped template output)
  configure_file(${template} ${output}.text @ONLY)
  execute_process(COMMAND gzip -9n -c ${output}.text OUTPUT_FILE ${output} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${output}.text")
  endif()
endfunction()

# Writes Debian's change log, whose one entry names this version, released on
# `korvane_release_date`.
function(korvane_debian_changelog template output)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d ${korvane_release_date}
    OUTPUT_VARIABLE korvane_release_date_rfc2822 OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "korvane_release_date \"${korvane_release_date}\" is not a date")
  endif()
  korvane_configure_gzipped(${template} ${output})
endfunction()
