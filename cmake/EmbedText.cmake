# embed_text_file(INPUT TEMPLATE OUTPUT VARIABLE): configures TEMPLATE into OUTPUT with the text of
# INPUT as @VARIABLE@, so that a program carries the file's text in its own data, and configures
# again whenever INPUT changes.
function(embed_text_file input template output variable)
  file(READ ${input} ${variable})
  configure_file(${template} ${output} @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()
