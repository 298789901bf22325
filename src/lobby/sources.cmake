# Sources of src/lobby, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
  lobby/HomeScene.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/invite/sources.cmake)
