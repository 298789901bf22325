// An animated popup with open and close guards. Opening and closing play the
// animator's clips by name; while a clip runs, a plain Open or Close is
// dropped, so a double tap cannot stack a second animation on the first.
// Callers that must not lose the change use OpenForcefully/CloseForcefully.
//
// The animator's states carry only names and lengths, so the popup draws the
// clips itself over the state's length: it grows and fades in when opening,
// shrinks and fades out when closing, and switches its element off at the end
// of the close clip so a closed popup neither shows nor takes input. A closed
// popup's element is switched off in its scene.
//
// Scene properties: "openClip", "closeClip", "closeOnEsc", "isOpen".
// References: "animator" (optional; the element's own animator otherwise).
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Media.h"

namespace kalvora {

class Popup : public engine::Component {
 public:
  // The popup most recently opened with Open; the back key looks at it.
  static inline Popup* current = nullptr;

  engine::Animator* animator = nullptr;
  std::string openClip = "Open";
  std::string closeClip = "Close";
  bool isOpen = false;
  // A scene setting only; the back key decides from `current`.
  bool closeOnEsc = true;
  engine::Listeners<> onClose;
  engine::Listeners<> onOpen;
  bool isPlaying = false;

  void Open(bool onEnd);
  void Open() { Open(false); }
  void Close(bool onEnd);
  void Close() { Close(false); }
  void OpenForcefully();
  void CloseForcefully();
  // The end of either clip.
  void onStopAnim();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void PlayClip(const std::string& clip, bool opening);
  void Listen();
  int clipEndListener_ = 0;
  engine::Animator* listened_ = nullptr;
};

}  // namespace kalvora
