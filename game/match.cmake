# The match: set-up, frame loop and teardown of one game, and a runner that plays one match.
add_library(game_match STATIC
  ${CMAKE_CURRENT_LIST_DIR}/match_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/match_ball.cpp
  ${CMAKE_CURRENT_LIST_DIR}/match_paddles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/match_score.cpp
  ${CMAKE_CURRENT_LIST_DIR}/match_field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/match_trace.cpp)
target_include_directories(game_match PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(game_match PUBLIC tarvo)

# ruckon-match CPU TAN SKILLSP KS LEVTIM [SKILL]: one match in the current directory, for the
# tests, the benchmark and rendering; not part of the game directory.
add_executable(ruckon-match ${CMAKE_CURRENT_LIST_DIR}/match_runner.cpp)
target_link_libraries(ruckon-match PRIVATE game_match)
ruckon_host_program(ruckon-match)
set_target_properties(ruckon-match PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
