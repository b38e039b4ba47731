# Installs the python component of BUILD_DIR into PREFIX (emptied first),
# and the programs and libraries beside it, and runs CHECK with PYTHON,
# finding the package only in PREFIX/MODULE_DIR.
file(REMOVE_RECURSE ${PREFIX})
foreach(component python Unspecified)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                          --component ${component}
    RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "cmake --install of the ${component} component failed")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${MODULE_DIR} PYTHONDONTWRITEBYTECODE=1
          ${PYTHON} ${CHECK} ${PREFIX}/${MODULE_DIR} ${EXAMPLES}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the installed module failed its check")
endif()
