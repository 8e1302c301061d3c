# Writes a GResource description of every file Vite produced and compiles it into C.
# Run in script mode: cmake -DDIST=<ui/dist> -DOUT=<file.c> -P embed_ui.cmake
file(GLOB_RECURSE files RELATIVE ${DIST} ${DIST}/*)
if(NOT files)
  message(FATAL_ERROR "the page build produced no files in ${DIST}")
endif()
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/korvane/ui\">\n")
foreach(f IN LISTS files)
  string(APPEND xml "    <file compressed=\"true\">${f}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
set(xml_path ${OUT}.gresource.xml)
file(WRITE ${xml_path} "${xml}")
execute_process(
  COMMAND glib-compile-resources --sourcedir=${DIST} --generate-source --target=${OUT} ${xml_path}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed")
endif()
