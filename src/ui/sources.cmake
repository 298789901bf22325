# Sources of src/ui, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
)
