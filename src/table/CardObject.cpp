/*
 * Draws one table card and its joker frame. The setters store a new state and call UpdateGUI,
 * which picks the face or the back; showing the back also removes the frame.
 */
#include "table/CardObject.h"

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "platform/services/Log.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(CardObject)

std::string CardObject::FacePath(const rules::Card& card) {
  const char* set = GameManager::isHighContrastCards ? "CardsContrast\\" : "Cards\\";
  return set + std::string(rules::CardTypeName(card.Type)) + "_" +
         std::string(rules::CardValueName(card.Value));
}

void CardObject::Awake() {
  image_ = GetComponent<engine::Image>();
  // The scene object may come without an image, so one is added before the first drawing.
  if (!image_) image_ = gameObject()->AddComponent<engine::Image>();
  UpdateGUI();
}

void CardObject::OnDestroy() {
  jObj = nullptr;
}

// Only stores the values; they show at the next UpdateGUI. Absent or wrongly typed properties
// leave the field as it was.
void CardObject::Configure(const nlohmann::json& p) {
  // Scene data may give a card: {"type": 3, "value": 14, "isOpen": true}.
  if (auto it = p.find("type"); it != p.end() && it->is_number_integer())
    card.Type = static_cast<rules::CardType>(it->get<int>());
  if (auto it = p.find("value"); it != p.end() && it->is_number_integer())
    card.Value = static_cast<rules::CardValue>(it->get<int>());
  if (auto it = p.find("isOpen"); it != p.end() && it->is_boolean()) _isOpen = it->get<bool>();
}

void CardObject::SetIsOpen(bool open) {
  _isOpen = open;
  UpdateGUI();
}

void CardObject::SetType(rules::CardType type) {
  card.Type = type;
  UpdateGUI();
}

void CardObject::SetValue(rules::CardValue value) {
  card.Value = value;
  UpdateGUI();
}

void CardObject::UpdateGUI() {
  // The setters can run before Awake has found the image; the state is kept and drawn then.
  if (!image_) return;
  // An open card of type Other still shows the back. The face branch returns early, so a joker
  // frame stays on while the card is open.
  if (_isOpen && card.Type != rules::CardType::Other) {
    if (!image_->SetSprite(FacePath(card)))
      platform::Log("CardObject", "no face for " + FacePath(card));
    return;
  }
  HideJocker();
  // The back is drawn untinted, whatever colour the image had before.
  image_->color = engine::Color::White();
  if (themeBackCard)
    image_->sprite = themeBackCard;
  else
    image_->SetSprite(kBackPath);
}

void CardObject::setAsJocker() {
  if (frame_ || !_isOpen) return;
  engine::PrefabRef prefab = engine::LoadPrefab(kJokerFrame);
  engine::GameObject* frame = engine::Instantiate(engine(), prefab, gameObject());
  if (!frame) return;
  // Around the card: its anchors and pivot, centred on it, a quarter larger.
  // (As a child of the card the frame sits at the card's own centre; the
  // card's offset inside its parent is already in the parent's placement.)
  const engine::RectTransform& own = gameObject()->rect;
  frame->rect.anchorMin = frame->rect.anchorMax = {0.5f, 0.5f};
  frame->rect.pivot = own.pivot;
  engine::Vec2 size = gameObject()->size();
  frame->rect.sizeDelta = {size.x * 1.25f, size.y * 1.25f};
  // Offsets the frame by its own pivot so that its centre meets the card's. With a pivot of (0.5,
  // 0) and a card 100 high, the frame is 125 high and y is -62.5.
  frame->rect.anchoredPosition = {(own.pivot.x - 0.5f) * frame->rect.sizeDelta.x,
                                  (own.pivot.y - 0.5f) * frame->rect.sizeDelta.y};
  const bool red = card.Type == rules::CardType::Diamond || card.Type == rules::CardType::Heart;
  if (auto* img = frame->GetComponent<engine::Image>())
    img->color = red ? engine::Color{0.86f, 0.1f, 0.12f, 1} : engine::Color::Black();
  // frame_ and jObj name the same object and must be set and cleared together; frame_ is the one
  // tested for an existing frame.
  frame_ = frame->ref();
  jObj = frame;
}

void CardObject::HideJocker() {
  if (auto* f = frame_.get()) engine().Destroy(f);
  frame_.reset();
  jObj = nullptr;
}

}  // namespace kalvora
