list(APPEND KALVORA_PLATFORM_SOURCES
  services/Log.cpp
  services/PreferenceStore.cpp
)
