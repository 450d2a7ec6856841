# Run by CTest (cmake -P): install, build a consumer both ways, run it on the
# sample model and compare its object count with what the installed
# inspect3ds reports for the same file.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${output}\n${error}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file bin/viewer3ds bin/inspect3ds bin/render3ds include/viewer3ds/Unit3DS.h include/viewer3ds/Textures.h
             ${LIBDIR}/libv3ds_model.a ${LIBDIR}/libv3ds_math.a ${LIBDIR}/cmake/Viewer3ds/Viewer3dsConfig.cmake
             ${LIBDIR}/pkgconfig/viewer3ds.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(EXISTS ${prefix}/include/viewer3ds/TgaRle.h)
  message(FATAL_ERROR "an internal header was installed")
endif()

# The model file alone: its textures would need an OpenGL context.
file(COPY ${SAMPLE} DESTINATION ${WORK_DIR}/run)
set(model ${WORK_DIR}/run/corvane.3ds)
run(${prefix}/bin/inspect3ds ${model})
string(REGEX MATCHALL "\"id\":" ids "${output}")
list(LENGTH ids expected)
if(expected EQUAL 0)
  message(FATAL_ERROR "inspect3ds found no object in the sample:\n${output}")
endif()

# find_package(Viewer3ds) and target_link_libraries(... Viewer3ds::model).
run(${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer ${model})
if(NOT output STREQUAL "objects ${expected}\n")
  message(FATAL_ERROR "the CMake consumer printed \"${output}\", expected \"objects ${expected}\"")
endif()

# pkg-config --cflags --libs viewer3ds.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(pkg-config --cflags --libs viewer3ds)
string(STRIP "${output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++20 ${PROJECT_DIR}/Consumer.cpp -o ${WORK_DIR}/pc-consumer ${flags})
run(${WORK_DIR}/pc-consumer ${model})
if(NOT output STREQUAL "objects ${expected}\n")
  message(FATAL_ERROR "the pkg-config consumer printed \"${output}\", expected \"objects ${expected}\"")
endif()
message(STATUS "consumer_package: ${expected} objects, through CMake and pkg-config")
