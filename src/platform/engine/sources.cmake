list(APPEND KALVORA_PLATFORM_SOURCES
  engine/Component.cpp
  engine/Easing.cpp
  engine/Engine.cpp
  engine/GameObject.cpp
  engine/Scene.cpp
  engine/Tween.cpp
)
