# Which library may link which: dependencies point one way,
#   common <- store,  common <- link,  common <- diagram,  common <- sim,
#   store, link, diagram <- cable <- testing,  store <- admin,  common <- ui,
#   everything <- app.
# A layer lists the layers it may use directly; what they may use is allowed
# too. sim is the simulated tester and stands on its own, but for the list
# reader of common: it reads cable files exactly as the program reads lists.
set(R5D_LAYERS common store link sim diagram cable testing admin ui app)
set(R5D_LAYER_USES_common "")
set(R5D_LAYER_USES_store common)
set(R5D_LAYER_USES_link common)
set(R5D_LAYER_USES_sim common)
set(R5D_LAYER_USES_diagram common)
set(R5D_LAYER_USES_cable store link diagram)
set(R5D_LAYER_USES_testing cable)
set(R5D_LAYER_USES_admin store)
set(R5D_LAYER_USES_ui common)
set(R5D_LAYER_USES_app common store link sim diagram cable testing admin ui)
# Layers that must build without Qt Widgets (the tools and tests use them headless).
set(R5D_LAYERS_WITHOUT_WIDGETS common store link sim)

# Layers reachable from `layer` through the map (the layer itself excluded).
function(_r5d_layer_closure layer out)
  set(seen "")
  set(todo ${R5D_LAYER_USES_${layer}})
  while(todo)
    list(POP_FRONT todo l)
    if(NOT l IN_LIST seen)
      list(APPEND seen ${l})
      list(APPEND todo ${R5D_LAYER_USES_${l}})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Every r5d_* library made under src/ must be a known layer and link only what
# its layer may use. Run after all add_subdirectory calls; fails configure.
function(r5d_check_layers)
  set(errors "")
  get_property(dirs DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(dir ${dirs})
    if(NOT dir MATCHES "^${CMAKE_SOURCE_DIR}/src/")
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(NOT type MATCHES "LIBRARY$" OR NOT t MATCHES "^r5d_(.+)$")
        continue()
      endif()
      set(layer ${CMAKE_MATCH_1})
      if(NOT layer IN_LIST R5D_LAYERS)
        list(APPEND errors "${t} (from ${dir}) is not in the layer map of cmake/LayerCheck.cmake")
        continue()
      endif()
      _r5d_layer_closure(${layer} allowed)
      list(JOIN allowed ", " allowedText)
      if(NOT allowedText)
        set(allowedText "no other layer")
      endif()
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(l ${t} LINK_LIBRARIES)
        if(l)
          list(APPEND links ${l})
        endif()
      endif()
      get_target_property(l ${t} INTERFACE_LINK_LIBRARIES)
      if(l)
        list(APPEND links ${l})
      endif()
      foreach(item ${links})
        # Items may be wrapped in generator expressions such as $<LINK_ONLY:...>.
        string(REGEX MATCHALL "r5d_[A-Za-z0-9_]+" used "${item}")
        foreach(u ${used})
          string(REGEX REPLACE "^r5d_" "" ul ${u})
          if(NOT ul IN_LIST allowed)
            list(APPEND errors "${t} links ${u}, but layer '${layer}' may use only ${allowedText}")
          endif()
        endforeach()
        if(layer IN_LIST R5D_LAYERS_WITHOUT_WIDGETS AND item MATCHES "Qt6?::(Widgets|PrintSupport)")
          list(APPEND errors "${t} links ${CMAKE_MATCH_0}, but layer '${layer}' must build without Qt Widgets")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(errors)
    list(REMOVE_DUPLICATES errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "Layer check failed (dependencies must point one way):\n  ${text}")
  endif()
  message(STATUS "Layer check passed")
endfunction()

# SQL lives in src/store: the typed classes there are the one place that
# talks to the database. Outside it no string literal may start a statement
# or carry its clauses, and nothing may use QSqlQuery/QSqlDatabase directly.
# The few files below still hold working-table SQL that is being moved into
# store; each entry names why it is still allowed. Keep the list short.
set(R5D_SQL_OUTSIDE_STORE_ALLOWED
  # The working list's normalisation and loading/saving (Verbindungen_Temp,
  # _Soll, _Temp_Old, Arbeitsliste_Sicherung) moves to a value type and store.
  src/cable/Verbindungslisten.cpp
  # Learning's copy of the working list into Verbindungen_Temp_Old goes with
  # the list rework above.
  src/cable/Lernen.cpp
)

# "[Ss][Ee][Ll]..." for a word: CMake regexes know no case-insensitive flag.
function(_r5d_any_case word out)
  string(LENGTH "${word}" n)
  math(EXPR last "${n} - 1")
  set(r "")
  foreach(i RANGE ${last})
    string(SUBSTRING "${word}" ${i} 1 c)
    string(TOUPPER "${c}" u)
    string(TOLOWER "${c}" l)
    string(APPEND r "[${u}${l}]")
  endforeach()
  set(${out} "${r}" PARENT_SCOPE)
endfunction()

function(r5d_check_sql)
  set(words "")
  foreach(w SELECT INSERT UPDATE DELETE CREATE DROP ALTER PRAGMA)
    _r5d_any_case(${w} r)
    list(APPEND words "${r}")
  endforeach()
  list(JOIN words "|" alternatives)
  # A literal that starts a statement ("SELECT ...", "  delete from"), one
  # that carries a clause in capitals (" FROM x", " WHERE ", " VALUES ("), or
  # the Qt SQL classes.
  set(statement "\"[ \t]*(${alternatives})([ \t]|$)")
  set(clause "\"[^\"]*[ ,)](FROM|WHERE|VALUES|INTO) ")
  set(qtsql "QSql(Query|Database)[^A-Za-z]")
  file(GLOB_RECURSE files RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
  set(errors "")
  foreach(f ${files})
    if(f MATCHES "^src/store/" OR f IN_LIST R5D_SQL_OUTSIDE_STORE_ALLOWED)
      continue()
    endif()
    file(READ ${CMAKE_SOURCE_DIR}/${f} content)
    if(NOT content MATCHES "${statement}|${clause}|${qtsql}")
      continue()
    endif()
    # One list element per line: characters that CMake lists treat specially
    # are masked first.
    string(REPLACE "\\" "<bs>" content "${content}")
    string(REPLACE ";" "<sc>" content "${content}")
    string(REPLACE "[" "<lb>" content "${content}")
    string(REPLACE "]" "<rb>" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(n 0)
    foreach(line IN LISTS lines)
      math(EXPR n "${n} + 1")
      if(line MATCHES "${statement}|${clause}|${qtsql}")
        string(STRIP "${line}" shown)
        list(APPEND errors "${f}:${n}: ${shown}")
      endif()
    endforeach()
  endforeach()
  if(errors)
    list(JOIN errors "\n  " text)
    string(REPLACE "<bs>" "\\" text "${text}")
    string(REPLACE "<sc>" ";" text "${text}")
    string(REPLACE "<lb>" "[" text "${text}")
    string(REPLACE "<rb>" "]" text "${text}")
    message(FATAL_ERROR "SQL outside src/store (write it as a method of a class in src/store):\n  ${text}")
  endif()
  message(STATUS "SQL check passed")
endfunction()
