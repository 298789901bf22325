// The update check and the notifications live above every scene from the
// start of the run: the program installs them once, after the application
// controller.
#pragma once

namespace kalvora::engine {
class Engine;
}

namespace kalvora {

// Copies the "Notices" template (update and news dialogs, the banner, with
// QV.UpdateGameManager and NotificationManager) unless it is there already;
// false, with the reason logged, when it cannot.
bool InstallNotices(engine::Engine& engine);

}  // namespace kalvora
