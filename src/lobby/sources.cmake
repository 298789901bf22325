# Sources of src/lobby, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
  lobby/HomeScene.cpp
  lobby/HomeSceneDialogs.cpp
  lobby/HomeSceneEntries.cpp
  lobby/HomeSceneModes.cpp
  lobby/HomeScenePrompts.cpp
  lobby/exchange/CurrencyExchangeManager.cpp
  lobby/leaderboard/LeaderboardManger.cpp
  lobby/news/NewsPopup.cpp
  lobby/news/Notices.cpp
  lobby/news/NotificationManager.cpp
  lobby/news/UpdateGameManager.cpp
  lobby/spin/RewardsAds.cpp
  lobby/spin/SpinWheel.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/invite/sources.cmake)
