list(APPEND KALVORA_PLATFORM_SOURCES
  services/DataFolder.cpp
  services/Desktop.cpp
  services/DesktopNotifications.cpp
  services/FilePreferenceStore.cpp
  services/Files.cpp
  services/Http.cpp
  services/LinkHandoff.cpp
  services/LocalNotifications.cpp
  services/Log.cpp
  services/Portal.cpp
  services/PreferenceStore.cpp
  services/RemoteSettings.cpp
  services/Share.cpp
)
