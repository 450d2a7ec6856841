# `cpack -G DEB` in a build folder: a Debian package of everything that
# `cmake --install` puts in place, under /usr. Its dependencies come from
# dpkg-shlibdeps on the binaries, plus Mesa's EGL and software driver, which
# the programs open at run time rather than link.
set(CPACK_PACKAGE_NAME viewer3ds)
set(CPACK_PACKAGE_VENDOR "viewer3ds developers")
set(CPACK_PACKAGE_CONTACT "viewer3ds developers <viewer3ds@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Viewer and thumbnailer for 3D Studio mesh files (.3ds)")
set(CPACK_PACKAGE_DESCRIPTION
    "viewer3ds opens .3ds files in a window, frames the model and lets you turn, pan and zoom it; render3ds draws "
    "them offscreen to PNG, one file or whole folders, and makes the file manager's thumbnails; inspect3ds prints "
    "what a file holds. The static libraries and headers for loading and drawing .3ds files come with them.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info")
# The Python module (import v3ds) is built for the Python the build found: the
# package asks for that minor version, numpy for its arrays, and suggests what
# Scene.to_open3d() and v3ds.batch use.
if(TARGET v3ds_python)
  string(APPEND CPACK_PACKAGE_DESCRIPTION
         " The Python module v3ds reads .3ds files into numpy arrays and converts whole archives on a Dask cluster.")
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
         ", python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${V3DS_PYTHON_NEXT_MINOR}), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed, python3-open3d")
endif()
include(CPack)
