# Sources of src/account, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
  account/AvatarScene.cpp
  account/DesktopOAuth.cpp
  account/LoginScene.cpp
  account/LoopbackRedirect.cpp
  account/SocialLogin.cpp
)
