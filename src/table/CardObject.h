// One card on the table: shows the face of its card when open, else the
// back, and can carry the wild-card ("joker") frame.
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Coroutine.h"
#include "platform/engine/Life.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Graphics.h"
#include "rules/Card.h"
#include "rules/GameRules.h"
#include "ui/ThemeUpdater.h"

namespace kalvora {

class CardObject : public engine::Component, public rules::CardView, public ThemedCard {
 public:
  // The back chosen by the current theme; empty shows "Cards\Close".
  engine::SpriteRef themeBackCard;
  bool _isOpen = false;
  rules::Card card;
  // The joker frame while there is one.
  engine::GameObject* jObj = nullptr;

  bool isOpen() const { return _isOpen; }
  void SetIsOpen(bool open);
  rules::CardType Type() const { return card.Type; }
  void SetType(rules::CardType type);
  rules::CardValue Value() const { return card.Value; }
  void SetValue(rules::CardValue value);

  // Shows the face (open, and a real suit) or the back.
  void UpdateGUI();
  // Puts the joker frame around an open card (once).
  void setAsJocker();
  void HideJocker();

  // "Cards\" + suit name + "_" + rank name: Cards\Heart_Ace.
  static std::string FacePath(const rules::Card& card);
  static constexpr const char* kBackPath = "Cards\\Close";
  static constexpr const char* kJokerFrame = "JokerFrame";

  // The image that shows the card (the card's own element).
  engine::Image* image() const { return image_; }

  const rules::Card& GetCard() const override { return card; }
  void SetThemeBackCard(engine::SpriteRef back) override {
    themeBackCard = std::move(back);
    UpdateGUI();
  }
  void Awake() override;
  void OnDestroy() override;
  void Configure(const nlohmann::json& properties) override;

 private:
  engine::Image* image_ = nullptr;
  engine::Ref<engine::GameObject> frame_;
};

}  // namespace kalvora
