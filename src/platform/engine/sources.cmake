list(APPEND KALVORA_PLATFORM_SOURCES
  engine/Component.cpp
  engine/Easing.cpp
  engine/Engine.cpp
  engine/EngineQueues.cpp
  engine/GameObject.cpp
  engine/Scene.cpp
  engine/Tween.cpp
)
list(APPEND KALVORA_PLATFORM_SOURCES
  engine/ui/Assets.cpp
  engine/ui/Controls.cpp
  engine/ui/Graphics.cpp
  engine/ui/Input.cpp
  engine/ui/Media.cpp
  engine/ui/Navigation.cpp
  engine/ui/RichText.cpp
  engine/ui/SceneFile.cpp
)
