# The web player: the player's layers, the browser front end and the page's
# element, compiled with Emscripten into cellshow-player.js and
# cellshow-player.wasm. Blocking waits become Asyncify suspensions, the
# player's exceptions (its way out of a run) work as they do natively.
#   emcmake cmake -S . -B build-web && ninja -C build-web   (scripts/web-build)

file(GLOB cellshow_browser_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontends/web/browser/*.cc)
add_executable(cellshow-player ${CMAKE_SOURCE_DIR}/apps/web/main.cc ${cellshow_browser_srcs})
target_link_libraries(cellshow-player PRIVATE cellshow_navigation cellshow_web)
set(cellshow_element ${CMAKE_SOURCE_DIR}/apps/web/player_element.js)
set_target_properties(cellshow-player PROPERTIES SUFFIX ".js" LINK_DEPENDS ${cellshow_element})
target_link_options(cellshow-player PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=CellshowPlayerModule
  -sENVIRONMENT=web
  -sASYNCIFY=1
  -sALLOW_MEMORY_GROWTH=1
  -sFILESYSTEM=0
  -sEXPORTED_FUNCTIONS=_cellshow_web_play,_cellshow_web_key,_cellshow_web_pointer,_cellshow_web_touch_new,_cellshow_web_touch,_cellshow_web_touch_free,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall
  --extern-post-js ${cellshow_element})

# The bar's arithmetic in this build, where long double has 113 bits: run
# under Node by ctest of the native build (tests/web/).
add_executable(bar-cases ${CMAKE_SOURCE_DIR}/tests/web/bar_cases_main.cc)
target_link_libraries(bar-cases PRIVATE cellshow_navigation)
set_target_properties(bar-cases PROPERTIES SUFFIX ".js")
target_link_options(bar-cases PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sEXIT_RUNTIME=1)
