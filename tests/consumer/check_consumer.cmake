# Installs the build BUILD_DIR into a fresh prefix under WORK_DIR, configures
# and builds the consumer project SOURCE_DIR against it with the same
# compiler, flags and generator, traces EXAMPLES/sample.num with it and
# compares the result with EXAMPLES/sample-traced.expected.num byte for byte.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
          -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
          -DCMAKE_BUILD_TYPE=${BUILD_TYPE} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
          "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not configure:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer does not build:\n${output}")
endif()
execute_process(COMMAND ${WORK_DIR}/build/trace_file ${EXAMPLES}/sample.num
                        ${WORK_DIR}/traced.num 0.5 1
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output STREQUAL "1888 records, 168 untraced, 1251 islets\n")
  message(FATAL_ERROR "the consumer's trace failed: ${status} ${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/traced.num
                        ${EXAMPLES}/sample-traced.expected.num RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer's records differ from the program's")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
