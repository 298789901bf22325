// The table by keyboard and by ear. Letters press the action panel's own
// buttons (S see, B blind or chaal, R raise, M lower the stake, W show,
// D side show, P pack, Y and N answer a side show, C chat), each marked on
// its button; H says one's own cards and hand, T the pot and whose turn it
// is. With narration on, the turns, every move and its stake, time warnings,
// results and the dealer's remarks are read aloud.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Input.h"

namespace kalvora {

class PlayerController;
class MyPlayerController;
namespace engine {
class Button;
}

class TableNarration : public engine::Component {
 public:
  static inline TableNarration* intance = nullptr;

  // ---- what the table tells it ----
  static void Turn(const PlayerController* seat, bool mine);
  static void Move(const PlayerController* seat, std::int64_t status, std::int64_t amount,
                   bool mine);
  static void Won(const PlayerController* seat, std::int64_t amount, bool mine);
  static void TimeRunningOut();
  static void DealerSays(const std::string& remark);

  // ---- the lines, for the table and its tests ----
  static std::string MoveLine(const std::string& who, std::int64_t status, std::int64_t amount,
                              bool mine);
  static std::string CardsLine(const PlayerController& mine);
  std::string TableLine() const;
  bool badgesShown() const { return badgesShown_; }

  struct Shortcut {
    engine::Key key;
    char letter;
    engine::Button* button;
  };
  // The letters and the buttons they press on this table.
  std::vector<Shortcut> Shortcuts() const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void MarkButtons();
  void ShowBadges(bool shown);
  bool badgesShown_ = false;
};

}  // namespace kalvora
