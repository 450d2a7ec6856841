# `cmake --install`: the headless library libv3ds (a shared library with the
# C header viewer3ds/v3ds.h and the C++ header viewer3ds/v3ds.hpp), the
# static libraries of the viewer with their headers, the viewer and the
# tools, a CMake package (find_package(Viewer3ds) gives Viewer3ds::v3ds and
# the viewer's libraries: ::math, ::platform, ::gl, ::textures, ::model,
# ::scene) and two pkg-config modules: v3ds (the headless library, no SDL2,
# OpenGL or GLU) and viewer3ds (the viewer's libraries). Every header lies in
# one folder, viewer3ds/, under the include directory, so a program includes
# <viewer3ds/v3ds.h> or <viewer3ds/Unit3DS.h> and no bare Model.h reaches its
# include path. The static libraries are named libv3ds_<target>.a so that
# none of them reads like a system library.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(V3DS_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/viewer3ds)
set(V3DS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Viewer3ds)
set(V3DS_STATIC_LIBRARIES math platform_core platform_display textures_core textures_jpeg textures_gl textures_glhost model_core
    model scene_core scene gl_view gl mapsearch)
set(V3DS_INTERFACE_LIBRARIES platform textures)

# The headers a program of its own includes; the others stay inside.
set(V3DS_HEADERS_math math/Vectors.h)
set(V3DS_HEADERS_platform_core platform/FileAccess.h platform/FloatControl.h platform/MessageBox.h platform/Resources.h)
set(V3DS_HEADERS_gl_view gl/UglContext.h)
set(V3DS_HEADERS_textures_core textures/TextureHost.h)
set(V3DS_HEADERS_textures_gl textures/Textures.h)
set(V3DS_HEADERS_model_core model/Chunk.h model/ChunkIds.h model/ChunkObserver.h model/Material.h model/Model.h model/Object3D.h
    model/MaterialExtras.h model/Recorded.h model/SceneRecord.h model/TransformList.h model/Unit3DS.h)
set(V3DS_HEADERS_scene_core scene/AuthoredScene.h)
set(V3DS_HEADERS_mapsearch mapsearch/MapSearch.h)
set(V3DS_HEADERS_v3ds v3ds/include/viewer3ds/v3ds.h v3ds/include/viewer3ds/v3ds.hpp)

foreach(library IN LISTS V3DS_STATIC_LIBRARIES ITEMS v3ds)
  list(TRANSFORM V3DS_HEADERS_${library} PREPEND ${PROJECT_SOURCE_DIR}/)
  set_target_properties(${library} PROPERTIES PUBLIC_HEADER "${V3DS_HEADERS_${library}}")
  if(NOT library STREQUAL "v3ds")
    set_target_properties(${library} PROPERTIES OUTPUT_NAME v3ds_${library})
  endif()
  # Code built with the sanitizers needs their run-time libraries in every
  # program that links it.
  if(V3DS_SANITIZE)
    target_link_options(${library} INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
  endif()
endforeach()

install(TARGETS ${V3DS_STATIC_LIBRARIES} ${V3DS_INTERFACE_LIBRARIES} v3ds EXPORT Viewer3dsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${V3DS_INSTALL_INCLUDEDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The programs load libv3ds: from the lib folder beside their bin folder in
# whatever prefix they are installed to. A program that carries everything
# of ours and is built without a search path (convert3ds, see its folder)
# gets none installed either.
file(RELATIVE_PATH V3DS_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
foreach(program viewer3ds inspect3ds render3ds convert3ds)
  get_target_property(self_contained ${program} SKIP_BUILD_RPATH)
  if(NOT self_contained)
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${V3DS_BIN_TO_LIB}")
  endif()
endforeach()
install(TARGETS viewer3ds inspect3ds render3ds convert3ds RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT Viewer3dsTargets NAMESPACE Viewer3ds:: DESTINATION ${V3DS_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/Viewer3dsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/Viewer3dsConfig.cmake INSTALL_DESTINATION ${V3DS_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/Viewer3dsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/Viewer3dsConfig.cmake ${PROJECT_BINARY_DIR}/Viewer3dsConfigVersion.cmake
  DESTINATION ${V3DS_INSTALL_CMAKEDIR})

# The pkg-config files find the prefix from where they lie, so they stay
# right under whatever prefix `cmake --install --prefix` is given.
file(RELATIVE_PATH V3DS_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" V3DS_PC_TO_PREFIX "${V3DS_PC_TO_PREFIX}")
set(V3DS_PC_SANITIZE "")
if(V3DS_SANITIZE)
  set(V3DS_PC_SANITIZE " -fsanitize=address,undefined")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/viewer3ds.pc.in ${PROJECT_BINARY_DIR}/viewer3ds.pc @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/v3ds.pc.in ${PROJECT_BINARY_DIR}/v3ds.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/viewer3ds.pc ${PROJECT_BINARY_DIR}/v3ds.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
