list(APPEND KALVORA_PLATFORM_SOURCES
  services/DataFolder.cpp
  services/Desktop.cpp
  services/FilePreferenceStore.cpp
  services/Files.cpp
  services/Http.cpp
  services/LinkHandoff.cpp
  services/Log.cpp
  services/Portal.cpp
  services/PreferenceStore.cpp
  services/Share.cpp
)
