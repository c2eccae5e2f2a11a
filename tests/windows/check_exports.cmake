# Reads the export table of the module file with objdump -p and checks that it exports exactly
# the host's four library entries, the engine's seven inline accessors and the module's sample
# set, at ordinals 1 to 12.
#
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DMODULE=VantorAreaShadow.dlo -P check_exports.cmake
set(expected
  LibDescription
  LibNumberClasses
  LibClassDesc
  LibVersion
  _ZN16IntersectionInfoC1Ev
  _ZN16IntersectionListC1Ev
  _ZNK16IntersectionList7IsEmptyEv
  _ZNK15RaytraceContext18GetRayContributionEv
  _ZN15RaytraceContext18SetRayContributionEf
  _ZN15RaytraceContext24SetRayContributionCutoffEf
  _ZNK15RaytraceContext10LastNodeIDEv
  AreaShadowGetSampleSet
)

execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed")
endif()

# "Export Address Table -- Ordinal Base 1", then the name table: "[   2] LibClassDesc", whose
# index counts from the ordinal base.
if(NOT dump MATCHES "Ordinal Base ([0-9]+)")
  message(FATAL_ERROR "${MODULE} has no export table")
endif()
set(base ${CMAKE_MATCH_1})
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" names "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${names}")

set(found "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "\\[ *([0-9]+)\\] (.+)" _ "${entry}")
  math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
  list(APPEND found "${ordinal}=${CMAKE_MATCH_2}")
endforeach()
list(SORT found COMPARE NATURAL)

set(wanted "")
set(ordinal 1)
foreach(name IN LISTS expected)
  list(APPEND wanted "${ordinal}=${name}")
  math(EXPR ordinal "${ordinal} + 1")
endforeach()

if(NOT found STREQUAL wanted)
  string(REPLACE ";" "\n  " found "${found}")
  string(REPLACE ";" "\n  " wanted "${wanted}")
  message(FATAL_ERROR "${MODULE} exports\n  ${found}\nbut should export\n  ${wanted}")
endif()
list(LENGTH expected count)
message(STATUS "${MODULE}: ${count} exports at ordinals 1 to ${count}")
