# Sources of src/table, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
  table/GameScene.cpp
  table/GameExit.cpp
  table/GamePopups.cpp
  table/GameRound.cpp
  table/GameTimer.cpp
  table/TableState.cpp
  table/CardObject.cpp
  table/ChatManager.cpp
  table/ChipViewManager.cpp
  table/DealerAnimation.cpp
  table/DealerData.cpp
  table/DealerManager.cpp
  table/GiftManager.cpp
  table/MyPlayerController.cpp
  table/PlayerController.cpp
  table/PlayerStatus.cpp
  table/SeatState.cpp
  table/Autoplay.cpp
  table/StakeRules.cpp
  table/VariationPopupManager.cpp
  table/voice/VChat.cpp
  table/voice/VoiceRoom.cpp
  table/practice/Demo.cpp
  table/practice/GamePlayManger.cpp
  table/practice/Player.cpp
)
