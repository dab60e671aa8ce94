# Tidies a page help2man wrote from a program's --help: help2man knows the
# usage line only as "Usage:", so ours ("usage: ...") would stand raw in the
# description, repeating the SYNOPSIS the .h2m file gives; and it takes a
# sentence of the help that ends with a colon for a subsection heading.
# cmake -DEIN=page.roh -DAUS=page.1 -P ManSeite.cmake
file(STRINGS ${EIN} zeilen)
set(text "")
foreach(zeile IN LISTS zeilen)
  if(zeile MATCHES "^usage: ")
    continue()
  endif()
  if(zeile MATCHES "^\\.SS \"([^\"]*\\. [^\"]*)\"$")
    string(APPEND text ".PP\n${CMAKE_MATCH_1}\n")
    continue()
  endif()
  string(APPEND text "${zeile}\n")
endforeach()
file(WRITE ${AUS} "${text}")
