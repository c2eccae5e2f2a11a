# Installs the build at BUILD, with cmake --install (FROM=install) or as its Debian package
# unpacked with dpkg-deb -x (FROM=package), moves the installed tree elsewhere and renders from
# there: the program finds its module and its libraries from its own folder, and the picture is
# the build tree's, byte for byte.
#   cmake -DBUILD=... -DWORK=... -DFROM=install|package -P installed_program.cmake
file(REMOVE_RECURSE ${WORK})
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()
# expect(MESSAGE CONDITION...) fails with MESSAGE unless if(CONDITION...) holds.
macro(expect message)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${message}")
  endif()
endmacro()

if(FROM STREQUAL "package")
  find_program(DPKG_DEB dpkg-deb)
  if(NOT DPKG_DEB)
    message("SKIP: dpkg-deb is missing, so the Debian package cannot be unpacked")
    return()
  endif()
  run(${CMAKE_CPACK_COMMAND} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${WORK}/packages)
  file(GLOB deb ${WORK}/packages/areashadows_*.deb)
  run(${DPKG_DEB} --field ${deb} Depends)
  foreach(package libembree3 libopenexr)
    string(FIND "${out}" "${package}" at)
    expect("the package does not depend on ${package}: ${out}" at GREATER -1)
  endforeach()
  run(${DPKG_DEB} -x ${deb} ${WORK}/unpacked)
  file(RENAME ${WORK}/unpacked ${WORK}/moved)
  set(prefix ${WORK}/moved/usr)
else()
  run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/installed)
  file(RENAME ${WORK}/installed ${WORK}/moved)
  set(prefix ${WORK}/moved)
endif()

# Programs alone in bin/, modules in lib/areashadows/, libraries named for the project with
# their version in the SONAME.
file(GLOB programs RELATIVE ${prefix}/bin ${prefix}/bin/*)
expect("bin/ holds ${programs}" programs STREQUAL "areashadows")
foreach(file lib/areashadows/VantorAreaShadow.so lib/areashadows/areashadows-lab.so
             share/man/man1/areashadows.1.gz share/bash-completion/completions/areashadows
             share/areashadows/examples/softening.json)
  expect("${file} is not installed" EXISTS ${prefix}/${file})
endforeach()
file(GLOB libraries RELATIVE ${prefix}/lib ${prefix}/lib/lib*.so.*)
expect("no shared library in lib/" libraries)
foreach(library IN LISTS libraries)
  expect("lib/${library} is not named for the project" library MATCHES "^libareashadows-")
  run(readelf -d ${prefix}/lib/${library})
  string(FIND "${out}" "Library soname: [${library}]" at)
  expect("lib/${library} has not its own name, with the version, as SONAME" at GREATER -1)
endforeach()

# The moved program loads the module from its new place, and renders as the build tree's does.
run(${prefix}/bin/areashadows --version)
string(FIND "${out}" "module ${prefix}/lib/areashadows/VantorAreaShadow.so:" at)
expect("the moved program loads another module:\n${out}" at GREATER -1)
set(scene ${prefix}/share/areashadows/examples/softening.json)
set(size --width 32 --height 18)
run(${prefix}/bin/areashadows render ${scene} ${size} --out ${WORK}/moved.png)
run(${BUILD}/bin/areashadows render ${scene} ${size} --out ${WORK}/built.png)
file(SHA256 ${WORK}/moved.png moved)
file(SHA256 ${WORK}/built.png built)
expect("the moved program's picture differs from the build tree's" moved STREQUAL built)
file(REMOVE_RECURSE ${WORK})
