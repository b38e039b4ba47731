# Makes the Debian package of the build BUILD_DIR in WORK_DIR with cpack and
# checks that it holds both programs, both manual pages, the library's headers
# and package files, and the documents and the README's examples under /usr,
# with a real maintainer, and
# the GIS library in /usr/GIS_LIBRARY_DIR in a build with GDAL; that the
# package Depends on the C and C++ runtime but only Recommends GDAL, which the
# GIS library alone needs; and that a Python package lies in Debian's
# /usr/lib/python3/dist-packages, with python3 and python3-numpy Recommended,
# and the QGIS plugin beside it in /usr/share/qgis/python/plugins.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake
                        -B ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed: ${output}")
endif()
file(GLOB packages ${WORK_DIR}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${packages}")
endif()
execute_process(COMMAND dpkg-deb --contents ${packages}
                RESULT_VARIABLE status OUTPUT_VARIABLE contents)
foreach(path usr/bin/orvidan usr/bin/orvidan-num usr/share/man/man1/orvidan.1.gz
             usr/share/man/man1/orvidan-num.1.gz usr/share/doc/orvidan/copyright
             usr/share/doc/orvidan/LICENSE usr/share/doc/orvidan/README.md
             usr/share/doc/orvidan/examples/tutorial.csv
             usr/share/doc/orvidan/examples/survey.las usr/share/doc/orvidan/examples/sample.num
             usr/share/doc/orvidan/examples/make_survey_las.py
             usr/include/orvidan/trace.h usr/include/orvidan/point_field.h
             usr/include/orvidan/status.h usr/lib/cmake/orvidan/orvidanConfig.cmake)
  if(NOT contents MATCHES "\\./${path}\n")
    message(FATAL_ERROR "the package lacks ${path}:\n${contents}")
  endif()
endforeach()
if(contents MATCHES "examples/(CMakeLists\\.txt|[^\n]*\\.cc)\n")
  message(FATAL_ERROR "the package holds the examples' build files:\n${contents}")
endif()
execute_process(COMMAND dpkg-deb --field ${packages} Maintainer
                OUTPUT_VARIABLE maintainer OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT maintainer MATCHES "^ORVIDAN developers <[^@>]+@[^@>]+>$")
  message(FATAL_ERROR "the package's maintainer is not a name and an address: ${maintainer}")
endif()
if(GIS_LIBRARY_DIR AND NOT contents MATCHES "\\./usr/${GIS_LIBRARY_DIR}/orvidan-num-gis\\.so\n")
  message(FATAL_ERROR "the package lacks usr/${GIS_LIBRARY_DIR}/orvidan-num-gis.so:\n${contents}")
endif()
execute_process(COMMAND dpkg-deb --field ${packages} Depends
                OUTPUT_VARIABLE depends OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND dpkg-deb --field ${packages} Recommends
                OUTPUT_VARIABLE recommends OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT depends MATCHES "(^|, )libc6( |,|$)" OR NOT depends MATCHES "(^|, )libstdc\\+\\+6( |,|$)"
   OR depends MATCHES "gdal|python")
  message(FATAL_ERROR "the package should Depend on the C and C++ runtime, not on GDAL or Python: ${depends}")
endif()
if(GIS_LIBRARY_DIR AND NOT recommends MATCHES "(^|, )libgdal[0-9]+( |,|$)")
  message(FATAL_ERROR "the package does not Recommend GDAL: ${recommends}")
endif()
if(contents MATCHES "/python3[^/]*/[a-z]+-packages/")
  if(NOT contents MATCHES "\\./usr/lib/python3/dist-packages/orvidan/_orvidan\\.cpython-[^\n/]+\\.so\n"
     OR NOT contents MATCHES "\\./usr/lib/python3/dist-packages/orvidan/__init__\\.py\n"
     OR contents MATCHES "/python3\\.[0-9]+/")
    message(FATAL_ERROR "the Python module is not in usr/lib/python3/dist-packages:\n${contents}")
  endif()
  if(NOT contents MATCHES "\\./usr/share/qgis/python/plugins/orvidan_processing/metadata\\.txt\n")
    message(FATAL_ERROR "the QGIS plugin is not among QGIS's system plugins:\n${contents}")
  endif()
  if(NOT recommends MATCHES "(^|, )python3 \\(>= 3\\.[0-9]+\\)" OR NOT recommends MATCHES "python3-numpy")
    message(FATAL_ERROR "the package does not Recommend python3 and python3-numpy: ${recommends}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
