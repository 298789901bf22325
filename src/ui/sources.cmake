# Sources of src/ui, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
  ui/Popup.cpp
  ui/ValueNavigator.cpp
  ui/CenterInScroll.cpp
  ui/Widgets.cpp
  ui/ThemeUpdater.cpp
  ui/HintManager.cpp
  ui/Localization.cpp
  ui/Speech.cpp
  ui/Narration.cpp
  ui/Vibration.cpp
  ui/SoundSetting.cpp
  ui/Presentation.cpp
)
