# Packs both screen savers and the text telling where each goes into one ZIP archive.
#   cmake -DWIN32_DIR=build/win32 -DWIN64_DIR=build/win64 -DVERSION=1.3 -DOUT=x.zip -P make_archive.cmake
foreach(var WIN32_DIR WIN64_DIR VERSION OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "make_archive: ${var} is not set")
  endif()
endforeach()

set(stage ${OUT}.stage)
file(REMOVE_RECURSE ${stage})
foreach(bits 32 64)
  set(scr ${WIN${bits}_DIR}/app/vedadazeraz.scr)
  if(NOT EXISTS ${scr})
    message(FATAL_ERROR "make_archive: ${scr} is missing; build the win${bits} preset first")
  endif()
  file(COPY ${scr} DESTINATION ${stage}/${bits}-bit)
endforeach()
# Windows readers expect CRLF in a text file.
configure_file(${CMAKE_CURRENT_LIST_DIR}/INSTALL.txt.in ${stage}/INSTALL.txt @ONLY NEWLINE_STYLE CRLF)

get_filename_component(out ${OUT} ABSOLUTE)
file(REMOVE ${out})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${out} --format=zip INSTALL.txt 32-bit 64-bit
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
file(REMOVE_RECURSE ${stage})
if(failed)
  message(FATAL_ERROR "make_archive: cannot write ${out}")
endif()
message(STATUS "make_archive: wrote ${out}")
