// Small screen components: a label that cycles through texts, backgrounds
// that follow the size of a label, a random tip for the loading screen, a
// running light chain and an animation driven by a number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/Assets.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Media.h"

namespace kalvora {

// A button's click, where the scene gives the button (an optional reference
// left out of a scene is no button).
inline void OnClick(engine::Button* b, std::function<void()> fn) {
  if (b) b->onClick.Add(std::move(fn));
}

// A label that shows each text of a list in turn, `speed` seconds apart,
// and gets its own text back when stopped.
// Scene properties: "playOnAwake", "speed", "textList".
class TextAnimation : public engine::Component {
 public:
  bool playOnAwake = true;
  float speed = 0.2f;
  std::vector<std::string> textList;
  engine::Text* lbl = nullptr;
  engine::SequenceId updateCo = 0;
  std::string lastText;

  void PlayAnimtion();
  void StopAnimtion();
  bool isPlaying() const { return updateCo != 0; }

  void Configure(const nlohmann::json& p) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Coroutine Cycle();
};

// One background that follows the label's size, with margins.
struct ResponsiveBGItem {
  engine::GameObject* bg = nullptr;
  bool ResponsiveX = true;
  bool ResponsiveY = true;
  float XSpace = 0;
  float YSpace = 0;

  void UpdateSize(engine::Vec2 size) const;
};

// Sits on a text label and sizes its backgrounds to the label's text.
// Scene properties: "bgList": [{"ResponsiveX", "ResponsiveY", "XSpace",
// "YSpace"}]; references: "bgList": the background of each entry, in order.
class ResponsiveBG : public engine::Component {
 public:
  std::vector<ResponsiveBGItem> bgList;

  void UpdateSize();
  void UpdateSizeDelay(float delay);
  // The label's preferred size; an empty label takes no room at all.
  engine::Vec2 LabelSize() const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
};

// Shows one tip, drawn at random, each time the loading screen appears.
// Scene properties: "tips"; references: "tipText" (optional; the element's
// own label otherwise).
class LoaderTips : public engine::Component {
 public:
  std::vector<std::string> tips;
  engine::Text* tipText = nullptr;

  void ShowTip();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void OnEnable() override;
  void Start() override;
};

// A chain of lights that runs: every `frameUpdate` frames each image shows
// the next sprite of the list, shifted by its place in the chain. Stopped,
// every light shows the default sprite.
// Scene properties: "defultSprite", "spriteList", "frameUpdate", "reverse",
// "playAnimation"; references: "imageList".
class LightLine : public engine::Component {
 public:
  std::vector<engine::Image*> imageList;
  engine::SpriteRef defultSprite;
  std::vector<engine::SpriteRef> spriteList;
  int32_t frameUpdate = 5;
  bool reverse = false;
  bool playAnimation = true;
  bool lastPlay = true;
  int32_t currentIndex = 0;

  void setDefult();
  // One step of the chain, as run on the frames it moves on.
  void Step();

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Update() override;
};

// Poses an animation at a point given by a number: value 1 shows the start
// of the state, 0 its end. The table's turn ring sets the value to the
// remaining fraction of the turn.
// Scene properties: "value", "pathAnimationName"; references: "anim"
// (optional; the element's own animator otherwise).
class PathAnimator : public engine::Component {
 public:
  float value = 1;
  engine::Animator* anim = nullptr;
  std::string pathAnimationName;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void Update() override;
};

}  // namespace kalvora
