# The layer check on small trees made here: it must pass a clean tree and
# fail each kind of fault with the file named.
#   cmake -DCHECK=<cmake/check_layers.cmake> -DWORK=<scratch dir> -P tests/layers_test.cmake

set(doc_head [=[
| folder | may also include |
|---|---|
| `low/` | |
| `high/` | `low/` |
| `ends/one/` | `low/` |
| `ends/two/` | `low/` |
| `top/` | `high/` `ends/` `low/` |
]=])

# A tree with the given files ("path=line of text" each) and code map lines.
function(make_tree dir files map)
  file(REMOVE_RECURSE "${dir}")
  set(text "${doc_head}\n")
  foreach(path IN LISTS map)
    string(APPEND text "- `${path}` — a file\n")
  endforeach()
  file(WRITE "${dir}/docs/architecture.md" "${text}")
  foreach(entry IN LISTS files)
    string(FIND "${entry}" "=" at)
    string(SUBSTRING "${entry}" 0 ${at} path)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${entry}" ${at} -1 body)
    file(WRITE "${dir}/${path}" "${body}\n")
  endforeach()
endfunction()

set(failures "")
# expect: "pass", or a piece of text the failure must hold.
function(expect name files map expect)
  set(dir "${WORK}/${name}")
  make_tree("${dir}" "${files}" "${map}")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${dir}" -P "${CHECK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\n" " " err "${err}")
  string(REGEX REPLACE " +" " " err "${err}")
  if(expect STREQUAL "pass")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: failed a tree it must pass: ${err}")
    endif()
  else()
    string(FIND "${err}" "${expect}" found)
    if(rc EQUAL 0 OR found EQUAL -1)
      list(APPEND failures "${name}: expected a failure holding '${expect}', got rc ${rc}: ${err}")
    endif()
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(low "low/a.h=int a")
set(high "high/b.h=#include \"low/a.h\"")
set(map_ab "low/a.h;high/b.h")

expect(clean "${low};${high};top/c.cc=#include \"ends/one/d.h\";ends/one/d.h=#include \"low/a.h\""
       "${map_ab};top/c.cc;ends/one/d.h" pass)
expect(upward "${low};${high};low/e.cc=#include \"high/b.h\"" "${map_ab};low/e.cc"
       "low/e.cc: includes \"high/b.h\": low/ may not include high/")
expect(across "${low};ends/one/d.h=int d;ends/two/f.cc=#include \"ends/one/d.h\""
       "low/a.h;ends/one/d.h;ends/two/f.cc" "ends/two/f.cc: includes \"ends/one/d.h\"")
expect(no_such_file "${low};high/g.cc=#include \"b.h\"" "low/a.h;high/g.cc"
       "high/g.cc: includes \"b.h\", which is no file of the tree")
expect(unknown_folder "${low};other/h.cc=int h" "low/a.h;other/h.cc"
       "other/h.cc: its folder is not in the layer table")
expect(unmapped "${low};${high}" "low/a.h" "high/b.h: the code map has no line for it")
expect(stale_line "${low}" "low/a.h;low/gone.h" "the code map names low/gone.h, which is not there")
expect(generated_table "${low};high/j.cc=#include \"high/made.inc\"" "low/a.h;high/j.cc" pass)
expect(generated_table_upward "${low};low/k.cc=#include \"high/made.inc\"" "low/a.h;low/k.cc"
       "low/k.cc: includes \"high/made.inc\": low/ may not include high/")
expect(build_folders_skipped "${low};build-x/i.cc=#include \"high/none.h\"" "low/a.h" pass)

file(REMOVE_RECURSE "${WORK}")
if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "The layer check misjudged:\n  ${text}")
endif()
