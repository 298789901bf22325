// Guidance: short tips in speech bubbles that show a few seconds after a
// scene starts, each only until the player has used the feature it points
// at, and the how-to-play overlay of the lobby, a sequence of highlighted
// panels the player steps through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"

namespace kalvora {

class Popup;

// The value is also the index into the manager's lists.
enum class HintNames : int32_t {
  voiceChat = 0,
  voiceMute = 1,
  TapToDealer = 2,
  AdsHint = 3,
  LeaderboardHint = 4,
  InviteHint = 5,
};

std::string_view HintName(HintNames hint);
// The plain preference key of a hint's "seen" flag: "hint" + its name.
std::string HintKey(HintNames hint);

// Scene properties: "hints" (one text per hint value).
// References: "chatMessageUI" (one bubble per hint value: a canvas group with
// a text label inside).
class HintManager : public engine::Component {
 public:
  static constexpr float kFadeSeconds = 0.3f;
  static constexpr float kStaySeconds = 4.0f;
  static constexpr int kWrapColumns = 35;

  std::vector<std::string> hints;
  std::vector<engine::CanvasGroup*> chatMessageUI;

  void showHint(HintNames _hintName, bool forefully, float delayTime, float staytime);
  // True while the hint has not been marked as seen.
  bool IsHintVisible(HintNames _hintName) const;
  void setHintShowed(HintNames _hintName);

  // The lobby's two hints, each after a whole random number of seconds
  // (leaderboard 5 to 14, invitation 16 to 24), for 4 s; shown only if unseen.
  void ShowLobbyHints();
  // The table's three hints, when its loading view hides: voice chat after
  // 5 s, voice mute after 20 to 29 s, tap-to-dealer after 31 to 44 s.
  void ShowTableHints();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;

 private:
  engine::Coroutine ShowSequence(HintNames hint, float delayTime, float staytime);
};

// References: "HintObjects" (panels, each a canvas group), "HintInfoObjects"
// (each panel's info bubble), "popup" (optional: the how-to-play popup; the
// nearest popup above the overlay otherwise). The overlay listens to the
// popup's open event itself.
class TutorialScript : public engine::Component {
 public:
  std::vector<engine::CanvasGroup*> HintObjects;
  std::vector<engine::GameObject*> HintInfoObjects;
  Popup* popup = nullptr;

  void onShowPopup();
  void Next(int i);
  void Finish();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowPanel(size_t index, float fadeSeconds);
  Popup* listened_ = nullptr;
  int openListener_ = 0;
};

}  // namespace kalvora
