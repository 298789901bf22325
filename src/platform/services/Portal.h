// xdg-desktop-portal's file chooser on the session bus. Desktop.h uses it
// first, before zenity or kdialog. Both calls block: run them off the main
// thread.
#pragma once

#include <string>

namespace kalvora::platform {

// A session bus with the portal on it (running, or started on demand).
bool PortalAvailable();
// Asks the portal for a picture file and waits for the person's answer.
// True when the portal answered: path is the file ("" when cancelled).
// False when there is no bus or no portal.
bool PortalChoosePicture(const std::string& title, std::string& path);
// "file:///a/b%20c.png" -> "/a/b c.png"; "" for anything but a local file.
std::string PathOfFileUri(const std::string& uri);

}  // namespace kalvora::platform
