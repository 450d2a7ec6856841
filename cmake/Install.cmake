# `cmake --install`: the libraries with their public headers, the viewer and
# the two tools, a CMake package (find_package(Viewer3ds) gives the imported
# targets Viewer3ds::math, ::platform, ::gl, ::textures, ::model and ::scene) and a
# pkg-config file (viewer3ds). The libraries are static; their files are
# named libv3ds_<target>.a so that none of them reads like a system library.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(V3DS_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/viewer3ds)
set(V3DS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Viewer3ds)
set(V3DS_LIBRARIES math platform gl textures model scene)

# The headers a program of its own includes; the others stay inside.
set(V3DS_HEADERS_math Vectors.h)
set(V3DS_HEADERS_platform FileAccess.h FloatControl.h MessageBox.h Resources.h)
set(V3DS_HEADERS_gl UglContext.h)
set(V3DS_HEADERS_textures Textures.h)
set(V3DS_HEADERS_model Chunk.h ChunkIds.h ChunkObserver.h Material.h Model.h Object3D.h Recorded.h TransformList.h Unit3DS.h)
set(V3DS_HEADERS_scene AuthoredScene.h)

foreach(library IN LISTS V3DS_LIBRARIES)
  list(TRANSFORM V3DS_HEADERS_${library} PREPEND ${PROJECT_SOURCE_DIR}/${library}/)
  set_target_properties(${library} PROPERTIES OUTPUT_NAME v3ds_${library} PUBLIC_HEADER "${V3DS_HEADERS_${library}}")
  # Code built with the sanitizers needs their run-time libraries in every
  # program that links it.
  if(V3DS_SANITIZE)
    target_link_options(${library} INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  endif()
endforeach()

install(TARGETS ${V3DS_LIBRARIES} EXPORT Viewer3dsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${V3DS_INSTALL_INCLUDEDIR}
  INCLUDES DESTINATION ${V3DS_INSTALL_INCLUDEDIR})
install(TARGETS viewer3ds inspect3ds render3ds convert3ds RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT Viewer3dsTargets NAMESPACE Viewer3ds:: DESTINATION ${V3DS_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/Viewer3dsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/Viewer3dsConfig.cmake INSTALL_DESTINATION ${V3DS_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/Viewer3dsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/Viewer3dsConfig.cmake ${PROJECT_BINARY_DIR}/Viewer3dsConfigVersion.cmake
  DESTINATION ${V3DS_INSTALL_CMAKEDIR})

# The pkg-config file finds the prefix from where it lies, so it stays right
# under whatever prefix `cmake --install --prefix` is given.
file(RELATIVE_PATH V3DS_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" V3DS_PC_TO_PREFIX "${V3DS_PC_TO_PREFIX}")
set(V3DS_PC_SANITIZE "")
if(V3DS_SANITIZE)
  set(V3DS_PC_SANITIZE " -fsanitize=address,undefined")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/viewer3ds.pc.in ${PROJECT_BINARY_DIR}/viewer3ds.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/viewer3ds.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
