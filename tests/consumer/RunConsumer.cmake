# Run by CTest (cmake -P): install, build the consumers both ways, run them
# on the sample model and compare their object counts with what the
# installed inspect3ds reports for the same file. The headless library's C
# program must not need SDL2, OpenGL or GLU.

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
             include/viewer3ds/v3ds.h include/viewer3ds/v3ds.hpp ${LIBDIR}/libv3ds.so
             ${LIBDIR}/libv3ds_model.a ${LIBDIR}/libv3ds_math.a ${LIBDIR}/cmake/Viewer3ds/Viewer3dsConfig.cmake
             ${LIBDIR}/pkgconfig/viewer3ds.pc ${LIBDIR}/pkgconfig/v3ds.pc)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(header include/viewer3ds/TgaRle.h include/Model.h include/Unit3DS.h include/v3ds.h)
  if(EXISTS ${prefix}/${header})
    message(FATAL_ERROR "installed where it should not be: ${header}")
  endif()
endforeach()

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
    -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer ${model})
if(NOT output STREQUAL "objects ${expected}\n")
  message(FATAL_ERROR "the CMake consumer printed \"${output}\", expected \"objects ${expected}\"")
endif()

# The headless library through CMake, from C and C++: the same counts.
foreach(program counts_c counts_cpp)
  run(${WORK_DIR}/build/${program} ${model})
  if(NOT output MATCHES "^objects ${expected} materials [0-9]+ images 3 triangles [1-9][0-9]*\n$")
    message(FATAL_ERROR "${program} printed \"${output}\", expected ${expected} objects and 3 images")
  endif()
endforeach()

# The headless library through pkg-config v3ds, from C: no SDL2, OpenGL or
# GLU on its link line or among the libraries it loads.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(pkg-config --cflags --libs v3ds)
string(STRIP "${output}" flags)
if(flags MATCHES "SDL|-lGL|GLU")
  message(FATAL_ERROR "pkg-config v3ds pulls a windowing or OpenGL library: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CC} -std=c99 -pedantic-errors ${PROJECT_DIR}/CountsC.c -o ${WORK_DIR}/pc-counts-c ${flags}
    -Wl,-rpath,${prefix}/${LIBDIR})
run(${WORK_DIR}/pc-counts-c ${model})
if(NOT output MATCHES "^objects ${expected} ")
  message(FATAL_ERROR "the pkg-config C program printed \"${output}\"")
endif()
run(ldd ${WORK_DIR}/pc-counts-c)
if(NOT output MATCHES "libv3ds\\.so")
  message(FATAL_ERROR "the C program does not load libv3ds:\n${output}")
endif()
if(output MATCHES "libGL|libGLU|libSDL2|libOpenGL|libGLX")
  message(FATAL_ERROR "the C program loads a windowing or OpenGL library:\n${output}")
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
