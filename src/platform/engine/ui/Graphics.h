// Components that draw: images, raw textures and text. They hold their whole
// state, so a headless test reads exactly what the window would show.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Tween.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/RichText.h"

namespace kalvora::engine {

// Anything drawn with a colour; hit by the pointer when raycastTarget is set.
class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  void Configure(const nlohmann::json& p) override;
  // Tweens of the colour and its alpha, aimed at this component.
  Tween DOFade(float alpha, float duration);
  Tween DOColor(Color target, float duration);
  void CrossFadeAlpha(float alpha, float duration) {
    DOFade(alpha, duration).SetEase(Ease::Linear);
  }

 protected:
  void CopyGraphic(Graphic& to) const {
    to.color = color;
    to.raycastTarget = raycastTarget;
  }
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
 public:
  SpriteRef sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  float fillAmount = 1;  // 0..1, for Filled images
  int fillOrigin = 2;    // radial: 0 bottom, 1 right, 2 top, 3 left
  bool fillClockwise = true;
  bool preserveAspect = false;

  // Sets the sprite by asset path ("" clears it); false when it is missing.
  bool SetSprite(std::string_view path);
  std::string spriteName() const { return sprite ? sprite->path : std::string(); }
  // Resizes the element to the sprite's own size.
  void SetNativeSize();

  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  Rect uvRect{0, 0, 1, 1};
  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

class Text : public Graphic {
 public:
  std::string font = "Default";
  float fontSize = 32;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool richText = true;
  bool bold = false;
  bool italic = false;
  float lineSpacing = 1;
  // Best fit: shrink to fit the rectangle, down to minSize.
  bool bestFit = false;
  float minSize = 10;

  const std::string& text() const { return text_; }
  void SetText(std::string text);
  // The runs the text is drawn as (parsed once per change).
  const std::vector<TextRun>& runs() const;
  // The text as a person reads it: tags removed, icons dropped.
  std::string plainText() const { return StripRichText(text_); }
  float preferredWidth() const;
  float preferredHeight() const;

  void Configure(const nlohmann::json& p) override;
  Component* CloneOnto(GameObject& target) const override;
  uint64_t version() const { return version_; }

 private:
  std::string text_;
  mutable std::vector<TextRun> runs_;
  mutable bool runsDirty_ = true;
  mutable float parsedSize_ = -1;
  uint64_t version_ = 0;
};

// Parses "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] (0..1) from scene data.
bool ColorFromJson(const nlohmann::json& j, Color& out);

}  // namespace kalvora::engine
