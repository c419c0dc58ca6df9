# Embeds the file `input` as the array `symbol` in the generated `output`,
# for a target to list among its sources. EmbedFile is the host tool that
# tools/CMakeLists.txt defines.
#
#   lanterwick_embed(input output symbol comment)
include_guard(GLOBAL)

function(lanterwick_embed input output symbol comment)
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND EmbedFile ${input} ${output} ${symbol}
    DEPENDS EmbedFile ${input}
    COMMENT "${comment}"
    VERBATIM)
endfunction()
