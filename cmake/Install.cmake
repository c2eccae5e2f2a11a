# `cmake --install`, laid out as a Debian package lays out a tool: the areashadows program in
# bin/, the shadow module and the lab's module in lib/areashadows/, where the program looks for
# them from its own folder, its manual page, bash completion and examples in share/; and for other
# projects the headers and libraries of the host stand-in, the Win32 stand-in and the engine
# interfaces with a package configuration, so that find_package(AreaShadows) builds a shadow
# module against them (see tests/consumer). The runtime component is what the program needs, the
# development one the rest.
include(CMakePackageConfigHelpers)

set(AREASHADOWS_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/areashadows)
set(AREASHADOWS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/AreaShadows)
set(AREASHADOWS_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/areashadows)

# The headers keep their folders, as the sources include them ("host/param_block.h").
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/win32 ${PROJECT_SOURCE_DIR}/engine
        DESTINATION ${AREASHADOWS_INSTALL_INCLUDEDIR}
        COMPONENT development
        FILES_MATCHING PATTERN "*.h")
# The module's sample-set record, for hosts that read a generator's samples.
install(FILES ${PROJECT_SOURCE_DIR}/plugin/sample_set.h
        DESTINATION ${AREASHADOWS_INSTALL_INCLUDEDIR}/plugin
        COMPONENT development)
foreach(target host win32_standin engine vantor)
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${AREASHADOWS_INSTALL_INCLUDEDIR}>)
endforeach()

# The libraries are named for the project, as they share lib/ with every other package's. Their
# interfaces change with each minor version until 1.0, which the package configuration's
# SameMinorVersion also says, so the minor version is part of the SONAME.
set_target_properties(host PROPERTIES OUTPUT_NAME areashadows-host)
set_target_properties(win32_standin PROPERTIES OUTPUT_NAME areashadows-win32)
set_target_properties(engine PROPERTIES OUTPUT_NAME areashadows-engine)
set_target_properties(vantor PROPERTIES OUTPUT_NAME areashadows-vantor)
set_target_properties(host win32_standin vantor PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

# The installed program, modules and libraries find the project's libraries in lib/ from where
# they lie, so that a moved prefix still runs.
file(RELATIVE_PATH libFromBin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH libFromModules ${CMAKE_INSTALL_FULL_LIBDIR}/areashadows
     ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(areashadows PROPERTIES INSTALL_RPATH "$ORIGIN/${libFromBin}")
set_target_properties(VantorAreaShadow areashadows-lab PROPERTIES
  INSTALL_RPATH "$ORIGIN/${libFromModules}")
set_target_properties(host win32_standin vantor PROPERTIES INSTALL_RPATH "$ORIGIN")

install(TARGETS host win32_standin engine vantor EXPORT AreaShadowsTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT runtime
          NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(TARGETS areashadows RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(TARGETS VantorAreaShadow areashadows-lab
        LIBRARY DESTINATION ${AREASHADOWS_INSTALL_MODULEDIR} COMPONENT runtime)

# The manual page and the bash completion, which the built program writes from its own options
# and the module's parameters; the build tree holds them where they are installed.
set(manualPage ${CMAKE_BINARY_DIR}/share/man/man1/areashadows.1)
set(completion ${CMAKE_BINARY_DIR}/share/bash-completion/completions/areashadows)
add_custom_command(
  OUTPUT ${manualPage} ${manualPage}.gz ${completion}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:areashadows> -DMANUAL_PAGE=${manualPage}
          -DCOMPLETION=${completion} -P ${CMAKE_CURRENT_LIST_DIR}/WriteManualPage.cmake
  DEPENDS areashadows VantorAreaShadow ${CMAKE_CURRENT_LIST_DIR}/WriteManualPage.cmake
  COMMENT "Writing the manual page and the bash completion"
  VERBATIM)
add_custom_target(manual-page ALL DEPENDS ${manualPage}.gz ${completion})
install(FILES ${manualPage}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/areashadows/examples COMPONENT runtime)

install(EXPORT AreaShadowsTargets NAMESPACE AreaShadows::
        DESTINATION ${AREASHADOWS_INSTALL_CMAKEDIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/AreaShadowsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/AreaShadowsConfig.cmake
  INSTALL_DESTINATION ${AREASHADOWS_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_BINDIR AREASHADOWS_INSTALL_MODULEDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/AreaShadowsConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/AreaShadowsConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/AreaShadowsConfigVersion.cmake
        DESTINATION ${AREASHADOWS_INSTALL_CMAKEDIR}
        COMPONENT development)
