// The table theme: a ThemeObject holds one theme's pictures and background
// template; the ThemeUpdater puts a theme on the table (background, chairs,
// table, seat frames, the seats' default gift badge and the card backs).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/SceneFile.h"

namespace kalvora {

// What a seat of the table offers the theme: its default gift badge. The
// seat controller implements it; the updater finds every seat of the loaded
// scenes through it.
class ThemedSeat {
 public:
  virtual ~ThemedSeat() = default;
  virtual void SetDefaultGiftIcon(engine::SpriteRef icon) = 0;
  // -1 while the seat shows no gift.
  virtual int64_t ThemeGiftId() const = 0;
  // Redraws the gift display, so that a seat without a gift shows the badge.
  virtual void ResetGiftDisplay() = 0;
};

// What a card view offers the theme: its back. The table's card view
// implements it; the updater reaches the cards it names through it.
class ThemedCard {
 public:
  virtual ~ThemedCard() = default;
  // Takes the theme's back and redraws.
  virtual void SetThemeBackCard(engine::SpriteRef back) = 0;
};

// Scene properties: "backgroudPrefab" (template name), "chairSprite",
// "tableSprite", "playerBorderRect", "giftIcon", "backCard" (sprite paths).
class ThemeObject : public engine::Component {
 public:
  engine::PrefabRef backgroudPrefab;
  engine::SpriteRef chairSprite;
  engine::SpriteRef tableSprite;
  engine::SpriteRef playerBorderRect;
  engine::SpriteRef giftIcon;
  engine::SpriteRef backCard;

  void Configure(const nlohmann::json& p) override;
};

// References: "defultTheme", "backGroundParent", "chairImage", "tableImage",
// "gameScene" (optional, the table's controller), "playerBorderImages",
// "cardObjects" (elements whose card view is a ThemedCard; one without is
// left alone).
class ThemeUpdater : public engine::Component {
 public:
  ThemeObject* defultTheme = nullptr;
  engine::GameObject* backGroundParent = nullptr;
  engine::Image* chairImage = nullptr;
  engine::Image* tableImage = nullptr;
  engine::GameObject* gameScene = nullptr;
  std::vector<engine::Image*> playerBorderImages;
  std::vector<engine::GameObject*> cardObjects;

  void UpdateUI(const ThemeObject* theme);

  void BindReferences(engine::ReferenceBinder& b) override;
  void Start() override;

 private:
  std::vector<ThemedSeat*> Seats() const;
};

}  // namespace kalvora
