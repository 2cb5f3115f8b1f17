# cmake -DDATABASE=/usr/share/X11/rgb.txt -DOUTPUT=<file.cpp> -P colour_names.cmake
# Writes X's colour names, in lower case without their blanks and sorted, with their red, green
# and blue as 0xRRGGBB. The database spells a name of several words both ways ("navy blue",
# "NavyBlue"); a name that would then stand for two colours stops the build.
file(STRINGS ${DATABASE} lines)
set(rows "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*([0-9]+)[ \t]+([0-9]+)[ \t]+([0-9]+)[ \t]+([^\t]*[^ \t])[ \t]*$")
    math(EXPR rgb "(${CMAKE_MATCH_1} << 16) | (${CMAKE_MATCH_2} << 8) | ${CMAKE_MATCH_3}"
         OUTPUT_FORMAT HEXADECIMAL)
    string(TOLOWER "${CMAKE_MATCH_4}" name)
    string(REGEX REPLACE "[ \t]" "" name "${name}")
    list(APPEND rows "    {\"${name}\", ${rgb}},\n")
  endif()
endforeach()
list(SORT rows)  # for the reader: the lookup does not rely on the order
list(REMOVE_DUPLICATES rows)
list(LENGTH rows count)
set(names "${rows}")
list(TRANSFORM names REPLACE "^ *{\"([^\"]*)\".*" "\\1")
list(REMOVE_DUPLICATES names)
list(LENGTH names distinct)
if(NOT distinct EQUAL count)
  message(FATAL_ERROR "${DATABASE} gives one name without its blanks two colours")
endif()
if(count LESS 100)
  message(FATAL_ERROR "${DATABASE} holds ${count} colour names: is it X's colour database?")
endif()
string(REPLACE ";" "" rows "${rows}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${DATABASE} by colour_names.cmake.\n\
#include \"desktop/x_colour.h\"\n\nnamespace desktop {\n\n\
const NamedColour kXColourNames[] = {\n${rows}};\n\
const size_t kXColourNameCount = sizeof kXColourNames / sizeof kXColourNames[0];\n\n\
}  // namespace desktop\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
