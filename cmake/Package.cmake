# `cpack -G DEB` in the build folder: the Debian packages areashadows, the program with its
# modules, libraries, manual page, completion and examples (the runtime component), and
# areashadows-dev, the headers, the static engine library, the libraries' links and the CMake
# package (the development component). dpkg-shlibdeps names the runtime's dependencies from the
# libraries that the binaries link, as Debian's packages name them.
set(CPACK_PACKAGE_NAME areashadows)
set(CPACK_PACKAGE_VENDOR "Area Shadows")
set(CPACK_PACKAGE_CONTACT "Area Shadows maintainers <maintainers@users.noreply.c-seed-f9c3a309.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "soft shadows of area lights, rendered from the command line")
set(CPACK_PACKAGE_DESCRIPTION "areashadows renders scenes with the Area Shadows module's soft \
shadows of rectangle, disc, box and sphere lights into PNG, OpenEXR or PFM files, frame by frame \
or on a Slurm cluster, and serves a lab that tunes each light's shadow in the browser.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# As Debian ships binaries: their debugging symbols stay in the build.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS runtime)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME areashadows)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME areashadows-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# farm submits with sbatch and merges with oiiotool, on the machine that runs it.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "slurm-client, openimageio-tools")
include(CPack)
