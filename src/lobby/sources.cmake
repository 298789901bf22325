# Sources of src/lobby, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
  lobby/HomeScene.cpp
)
