# Sources of src/core, paths relative to src/.
list(APPEND KALVORA_GAME_SOURCES
  core/GameManager.cpp
  core/ExtentionMethods.cpp
  core/Analytics.cpp
  core/ConnectionIndicator.cpp
  core/DeviceServices.cpp
  core/GeneralFunction.cpp
  core/HouseAds.cpp
  core/RequestChannel.cpp
  core/WebSeviceData.cpp
  core/WebSeviceDataCalls.cpp
  core/WebSeviceDataPictures.cpp
  core/ImageDownloader.cpp
  core/Startup.cpp
)
