# Installs the python component of BUILD_DIR into PREFIX (emptied first) and
# runs CHECK with PYTHON, finding the module only in PREFIX/MODULE_DIR.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component python
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cmake --install of the python component failed")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${MODULE_DIR} PYTHONDONTWRITEBYTECODE=1
          ${PYTHON} ${CHECK} ${PREFIX}/${MODULE_DIR} ${EXAMPLES}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the installed module failed its check")
endif()
