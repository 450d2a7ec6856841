# Run by CTest (cmake -P): a headless configuration of the project built with
# ThreadSanitizer, and its two-thread load test run on two files.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${output}\n${error}")
  endif()
  message(STATUS "${output}")
endfunction()

set(flags "-fsanitize=thread -g -O1")
set(launcher)
if(LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER})
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -DV3DS_HEADLESS=ON -DV3DS_THREAD_TEST=ON
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} ${launcher}
    "-DCMAKE_C_FLAGS=${flags}" "-DCMAKE_CXX_FLAGS=${flags}"
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread")
run(${CMAKE_COMMAND} --build ${WORK_DIR} --target v3ds_thread_test)
set(ENV{TSAN_OPTIONS} "halt_on_error=1:second_deadlock_stack=1")
run(${WORK_DIR}/tests/v3ds/threads/v3ds_thread_test ${FIRST} ${SECOND})
