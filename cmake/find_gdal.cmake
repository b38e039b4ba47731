# GDAL (Debian's libgdal-dev) for orvidan-num's GIS formats, found once for
# the whole build: ORVIDAN_HAVE_GDAL tells the folders that use it. A fresh
# machine builds without it; ORVIDAN_REQUIRE_GDAL makes its absence an error.
find_package(GDAL CONFIG QUIET)
if(NOT GDAL_FOUND)
  find_package(GDAL QUIET)
endif()
set(ORVIDAN_HAVE_GDAL ${GDAL_FOUND})
if(GDAL_FOUND)
  message(STATUS "GDAL ${GDAL_VERSION} found: orvidan-num reads and writes GIS formats")
elseif(ORVIDAN_REQUIRE_GDAL)
  message(FATAL_ERROR "GDAL not found (Debian's libgdal-dev), and ORVIDAN_REQUIRE_GDAL asks for it")
else()
  message(STATUS "GDAL not found (Debian's libgdal-dev): orvidan-num is built without GIS formats")
endif()
# Where the GIS library is installed, in a build with GDAL: beside the other
# libraries, in a folder of the project's own; empty without GDAL.
set(ORVIDAN_GIS_LIBRARY_DIR "")
if(GDAL_FOUND)
  set(ORVIDAN_GIS_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/orvidan)
endif()
