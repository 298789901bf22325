/*
 * Applies a theme's sprites and background prefab to the table, seats and cards. ThemeObject holds
 * the assets read from scene properties, and ThemeUpdater pushes them into the bound objects,
 * first with the default theme in Start and then whenever UpdateUI is called. Seats are searched
 * for on each update, whereas the images and cards come from bound references.
 */
#include "ui/ThemeUpdater.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(ThemeObject)
KALVORA_REGISTER_COMPONENT(ThemeUpdater)

void ThemeObject::Configure(const nlohmann::json& p) {
  if (auto it = p.find("backgroudPrefab"); it != p.end() && it->is_string())
    backgroudPrefab = engine::LoadPrefab(it->get<std::string>());
  ui::ReadSprite(p, "chairSprite", chairSprite);
  ui::ReadSprite(p, "tableSprite", tableSprite);
  ui::ReadSprite(p, "playerBorderRect", playerBorderRect);
  ui::ReadSprite(p, "giftIcon", giftIcon);
  ui::ReadSprite(p, "backCard", backCard);
}

void ThemeUpdater::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("defultTheme", defultTheme);
  b.Bind("backGroundParent", backGroundParent);
  b.Bind("chairImage", chairImage);
  b.Bind("tableImage", tableImage);
  b.BindOptional("gameScene", gameScene);
  b.Bind("playerBorderImages", playerBorderImages);
  b.Bind("cardObjects", cardObjects);
}

void ThemeUpdater::Start() {
  UpdateUI(defultTheme);
}

// Searches from every live scene root, so seats outside this object's own hierarchy are themed too
// and no seat pointer is kept between updates.
std::vector<ThemedSeat*> ThemeUpdater::Seats() const {
  std::vector<ThemedSeat*> seats;
  for (const auto& root : engine().roots())
    if (!root->destroyed()) root->GetComponentsInChildren<ThemedSeat>(seats, true);
  return seats;
}

void ThemeUpdater::UpdateUI(const ThemeObject* theme) {
  if (!theme) return;
  if (backGroundParent) {
    // At once, not at the frame's end: the new background must not be drawn
    // beside the old one for a frame.
    std::vector<engine::GameObject*> old;
    // The pointers are copied first because destroying a child changes the list being walked.
    for (const auto& child : backGroundParent->children()) old.push_back(child.get());
    for (auto* child : old) engine().DestroyImmediate(child);
    // A theme without a prefab leaves the parent empty, as the old background is already gone.
    if (theme->backgroudPrefab)
      engine::Instantiate(engine(), theme->backgroudPrefab, backGroundParent);
  }
  if (chairImage) chairImage->sprite = theme->chairSprite;
  if (tableImage) tableImage->sprite = theme->tableSprite;
  for (auto* image : playerBorderImages)
    if (image) image->sprite = theme->playerBorderRect;
  for (auto* seat : Seats()) {
    seat->SetDefaultGiftIcon(theme->giftIcon);
    // Every seat gets the new default icon, but only those reporting -1 are reset; the others keep
    // their current gift display.
    if (seat->ThemeGiftId() == -1) seat->ResetGiftDisplay();
  }
  for (auto* object : cardObjects) {
    if (!object || object->destroyed()) continue;
    // Objects without a ThemedCard are skipped, so the list may hold mixed objects.
    if (auto* card = object->GetComponent<ThemedCard>()) card->SetThemeBackCard(theme->backCard);
  }
}

}  // namespace kalvora
