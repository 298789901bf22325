# Sources of src/table, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
  table/GameScene.cpp
)
