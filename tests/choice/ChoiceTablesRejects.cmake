# A malformed line in one of the project's own word lists fails the build
# with the file and line: runs the layout tool over a copy of the data with
# one bad line added, for each case.
#
#   cmake -DTOOL=ChoiceTables -DDATA=choice/data -DWORK=dir -P this
cmake_policy(VERSION 3.22)
set(cases
  "light_words|朋友们 péng you men|expected word<TAB>syllables"
  "light_words|朋友\tpéng|one syllable per character"
  "light_words|朋\tpéng|a word of 2 to 8 characters"
  "full_words|男子\tnán z1|not a syllable"
  "full_words|男子\tnán zǐǐ|not a syllable"
  "place_names|六安\tlù ān|listed twice"
  "place_names|六😀\tlù ān|a character the table has no readings for"
  "light_words|东东\tdōng dong\tdōng dōng|the other reading, a colon"
  "word_corrections|查查\tchá cha\tchá: x|one syllable per character in the other reading")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 list)
  list(GET parts 1 line)
  list(GET parts 2 message)
  file(REMOVE_RECURSE ${WORK})
  file(COPY ${DATA}/ DESTINATION ${WORK})
  file(READ ${WORK}/${list}.txt text)
  string(REGEX MATCHALL "\n" ends "${text}")
  list(LENGTH ends count)
  math(EXPR number "${count} + 1")
  string(REPLACE "\\t" "\t" line "${line}")
  file(APPEND ${WORK}/${list}.txt "${line}\n")
  execute_process(COMMAND ${TOOL} ${WORK} ${WORK}/a.inc ${WORK}/b.inc
    RESULT_VARIABLE result ERROR_VARIABLE error)
  if(result EQUAL 0)
    message(FATAL_ERROR "accepted in ${list}.txt: ${line}")
  endif()
  string(FIND "${error}" "${list}.txt:${number}: ${message}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "for ${list}.txt: ${line}\nexpected ${list}.txt:${number}: ${message}\ngot: ${error}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
