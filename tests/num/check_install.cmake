# Installs the build BUILD_DIR into a fresh prefix under WORK_DIR and checks
# that both programs and both manual pages land in the usual places and that
# the installed orvidan-num runs. GIS_LIBRARY_DIR, in a build with GDAL, is
# where the GIS library is to be installed.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(path bin/orvidan bin/orvidan-num share/man/man1/orvidan.1.gz
             share/man/man1/orvidan-num.1.gz)
  if(NOT EXISTS ${WORK_DIR}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
if(GIS_LIBRARY_DIR AND NOT EXISTS ${WORK_DIR}/${GIS_LIBRARY_DIR}/orvidan-num-gis.so)
  message(FATAL_ERROR "not installed: ${GIS_LIBRARY_DIR}/orvidan-num-gis.so")
endif()
execute_process(COMMAND ${WORK_DIR}/bin/orvidan-num --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version)
if(NOT status EQUAL 0 OR NOT version MATCHES "^orvidan-num ")
  message(FATAL_ERROR "the installed orvidan-num does not run: ${status} ${version}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
