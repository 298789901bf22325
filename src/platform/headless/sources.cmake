list(APPEND KALVORA_PLATFORM_SOURCES
  headless/TestWorld.cpp
)
