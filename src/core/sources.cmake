# Sources of src/core, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
)
