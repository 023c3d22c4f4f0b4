# The game program ruckon: its main loop and front end (menu, credits page, hall of fame), and the
# program itself once the match is there to link.
add_library(game_front STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mainloop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/padmenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/padcreds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/padhiscr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/padhiscr_file.cpp)
target_include_directories(game_front PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(game_front PUBLIC tarvo)
# The hiscores file still opens through the host's files: this one file sees the host until the
# runtime layer takes its place. The rest of the game sees the kit only.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/padhiscr_file.cpp PROPERTIES
  INCLUDE_DIRECTORIES $<TARGET_PROPERTY:host_core,INTERFACE_INCLUDE_DIRECTORIES>)

if(TARGET game_match)
  add_executable(ruckon ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_link_libraries(ruckon PRIVATE game_front game_match)
  ruckon_program(ruckon ruckon)
  ruckon_host_program(ruckon)
endif()
