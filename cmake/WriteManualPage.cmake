# Writes the manual page, gzipped as Debian installs manual pages, and the bash completion, each
# as the built program prints it:
#   cmake -DPROGRAM=... -DMANUAL_PAGE=.../areashadows.1 -DCOMPLETION=... -P WriteManualPage.cmake
function(write option output)
  get_filename_component(folder ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${PROGRAM} ${option} OUTPUT_FILE ${output} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${output})
    message(FATAL_ERROR "${PROGRAM} ${option} failed (${status})")
  endif()
endfunction()

write(--manual-page ${MANUAL_PAGE})
write(--bash-completion ${COMPLETION})
# -n leaves out the name and time, so that the same page gives the same bytes.
execute_process(COMMAND gzip -9 -n -c ${MANUAL_PAGE} OUTPUT_FILE ${MANUAL_PAGE}.gz
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed (${status})")
endif()
