# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged Debian package: the
# dependencies of its programs and libraries on the system's shared libraries,
# as dpkg-shlibdeps finds them, become Depends, except those that only the GIS
# library (orvidan-num-gis.so) needs. orvidan-num loads that library only for
# a GIS file and runs without it, so its own needs (GDAL) become Recommends,
# after the Recommends the project set (the Python module's).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(stage ${CPACK_TEMPORARY_DIRECTORY})
file(GLOB_RECURSE staged LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
set(required "")
set(optional "")
foreach(path IN LISTS staged)
  file(READ ${stage}/${path} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    if(path MATCHES "/orvidan-num-gis\\.so$")
      list(APPEND optional ${path})
    else()
      list(APPEND required ${path})
    endif()
  endif()
endforeach()

# dpkg-shlibdeps wants a debian/control beside the files; "shlibs:Depends=A, B"
# becomes the list A;B.
function(shared_library_packages files result)
  file(MAKE_DIRECTORY ${stage}/debian)
  file(WRITE ${stage}/debian/control "")
  execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${files}
    WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed
    OUTPUT_VARIABLE output ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REMOVE_RECURSE ${stage}/debian)
  if(failed)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
  endif()
  string(REGEX REPLACE "^.*Depends=" "" output "${output}")
  string(REPLACE ", " ";" output "${output}")
  set(${result} ${output} PARENT_SCOPE)
endfunction()

shared_library_packages("${required}" depends)
set(recommends ${CPACK_DEBIAN_PACKAGE_RECOMMENDS})
if(optional)
  shared_library_packages("${optional}" gis_needs)
  # A package the rest depends on already, in any version, is left out.
  list(TRANSFORM depends REPLACE " .*" "" OUTPUT_VARIABLE depended)
  foreach(need IN LISTS gis_needs)
    string(REGEX REPLACE " .*" "" name "${need}")
    list(FIND depended "${name}" at)
    if(at EQUAL -1)
      list(APPEND recommends "${need}")
    endif()
  endforeach()
endif()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
# The dependencies are found: cpack's own search would count the GIS library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
