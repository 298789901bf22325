# Sources of src/account, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
  account/AvatarScene.cpp
  account/ImageDownloader.cpp
  account/LoginScene.cpp
)
