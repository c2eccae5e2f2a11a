# Installs the build at BUILD into a fresh PREFIX, then configures, builds and runs the consumer
# project against it: cmake -DBUILD=... -DPREFIX=... -DSOURCE=... -P run.cmake
file(REMOVE_RECURSE ${PREFIX})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}/install)
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${PREFIX}/build -G Ninja
    -DCMAKE_PREFIX_PATH=${PREFIX}/install)
run(${CMAKE_COMMAND} --build ${PREFIX}/build)
run(${PREFIX}/build/consumer_host)
file(REMOVE_RECURSE ${PREFIX})
