# Checks the direction of orvidan-num's dependencies in its sources: every
# quoted include of a file under programs/num/ names a header of its own
# folder, of a folder it may use, or of the lower layers outside
# (base/, include/). Run as cmake -DSOURCE_DIR=... -P check_layers.cmake;
# fails with the offending includes listed.
#
# A folder may use the folders below it:
#   commands -> analysis, plot, formats and every format, crs, io, console
#   analysis -> crs, io, console; plot -> io, console
#   formats -> every format, crs, io, console
#   a format (formats/NAME) -> crs, io, console; never another format
#   formats/gis/gdal -> formats/gis, console
#   crs -> nothing; io -> console; console -> nothing
cmake_minimum_required(VERSION 3.25)
set(root ${SOURCE_DIR}/programs/num)
set(formats formats/pointfile formats/text formats/las formats/gis)
set(allowed_commands analysis plot formats ${formats} crs io console)
set(allowed_analysis crs io console)
set(allowed_plot io console)
set(allowed_formats ${formats} crs io console)
foreach(format IN LISTS formats)
  string(REPLACE "/" "_" key ${format})
  set(allowed_${key} crs io console)
endforeach()
set(allowed_formats_gis_gdal formats/gis console)
set(allowed_crs)
set(allowed_io console)
set(allowed_console)
set(allowed_. commands console)

# Every header of programs/num, by name, with its folder.
file(GLOB_RECURSE headers RELATIVE ${root} ${root}/*.h)
foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME)
  get_filename_component(folder ${header} DIRECTORY)
  if(folder STREQUAL "")
    set(folder .)
  endif()
  set(folder_of_${name} ${folder})
endforeach()

set(wrong)
file(GLOB_RECURSE sources RELATIVE ${root} ${root}/*.h ${root}/*.cc)
foreach(source IN LISTS sources)
  get_filename_component(from ${source} DIRECTORY)
  if(from STREQUAL "")
    set(from .)
  endif()
  string(REPLACE "/" "_" key ${from})
  file(STRINGS ${root}/${source} lines REGEX "^#include \"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" included "${line}")
    get_filename_component(name ${included} NAME)
    if(NOT DEFINED folder_of_${name})
      continue()  # base/, include/ or a test's: below every folder
    endif()
    set(to ${folder_of_${name}})
    if(NOT to STREQUAL from AND NOT to IN_LIST allowed_${key})
      list(APPEND wrong "${source} includes ${included} (${to})")
    endif()
  endforeach()
endforeach()

if(wrong)
  list(JOIN wrong "\n  " shown)
  message(FATAL_ERROR "includes against the direction of the layers:\n  ${shown}")
endif()
