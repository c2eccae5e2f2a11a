# `cmake --install`: the areashadows program with the shadow module and the lab's module beside
# it, where the program looks for them, and for other projects the headers and libraries of the
# host stand-in, the Win32 stand-in and the engine interfaces with a package configuration, so
# that find_package(AreaShadows) builds a shadow module against them (see tests/consumer).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(AREASHADOWS_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/areashadows)
set(AREASHADOWS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/AreaShadows)

# The headers keep their folders, as the sources include them ("host/param_block.h").
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/win32 ${PROJECT_SOURCE_DIR}/engine
        DESTINATION ${AREASHADOWS_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
# The module's sample-set record, for hosts that read a generator's samples.
install(FILES ${PROJECT_SOURCE_DIR}/plugin/sample_set.h
        DESTINATION ${AREASHADOWS_INSTALL_INCLUDEDIR}/plugin)
foreach(target host win32_standin engine vantor)
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${AREASHADOWS_INSTALL_INCLUDEDIR}>)
endforeach()

# The installed libraries and programs find the stand-in's libraries beside them or in lib/.
file(RELATIVE_PATH libFromBin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(areashadows VantorAreaShadow areashadows-lab PROPERTIES
  INSTALL_RPATH "$ORIGIN/${libFromBin}")
set_target_properties(host win32_standin vantor PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS host win32_standin engine vantor EXPORT AreaShadowsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS areashadows RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS VantorAreaShadow areashadows-lab LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT AreaShadowsTargets NAMESPACE AreaShadows::
        DESTINATION ${AREASHADOWS_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/AreaShadowsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/AreaShadowsConfig.cmake
  INSTALL_DESTINATION ${AREASHADOWS_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/AreaShadowsConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/AreaShadowsConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/AreaShadowsConfigVersion.cmake
        DESTINATION ${AREASHADOWS_INSTALL_CMAKEDIR})
