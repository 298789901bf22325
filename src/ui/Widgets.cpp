/*
 * Fills labels, sizes backgrounds and swaps or poses pictures from settings that Configure reads
 * from the scene. The text cycle runs as a coroutine whose id doubles as the playing flag, while
 * the light chain and the posed animation advance in Update. The tip and the posed animation fall
 * back in Awake to a component on their own element when no reference was bound. Backgrounds do
 * not watch their label: after a text change, UpdateSize has to be called, directly or with a
 * delay.
 */
#include "ui/Widgets.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/ExtentionMethods.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/SceneFile.h"
#include "ui/Properties.h"

namespace kalvora {

KALVORA_REGISTER_COMPONENT(TextAnimation)
KALVORA_REGISTER_COMPONENT(ResponsiveBG)
KALVORA_REGISTER_COMPONENT(LoaderTips)
KALVORA_REGISTER_COMPONENT(LightLine)
KALVORA_REGISTER_COMPONENT(PathAnimator)

// ---------------------------------------------------------- TextAnimation ---

void TextAnimation::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "playOnAwake", playOnAwake);
  ui::ReadProperty(p, "speed", speed);
  ui::ReadProperty(p, "textList", textList);
}

void TextAnimation::OnEnable() {
  lbl = GetComponent<engine::Text>();
  if (playOnAwake) PlayAnimtion();
}

void TextAnimation::OnDisable() {
  StopAnimtion();
}

void TextAnimation::PlayAnimtion() {
  if (!gameObject()->activeInHierarchy() || !lbl) return;
  // A second play while one runs restarts it: two cycles would fight over
  // the label and the first could never be stopped, and the label now shows
  // an entry of the list rather than its own text.
  if (updateCo != 0) {
    StopCoroutine(updateCo);
    updateCo = 0;
  } else {
    lastText = lbl->text();
  }
  // With nothing to show no cycle starts, and updateCo stays 0, so isPlaying() is false.
  if (textList.empty()) return;
  updateCo = StartCoroutine(Cycle());
}

void TextAnimation::StopAnimtion() {
  if (!gameObject()->activeInHierarchy()) return;
  // Without a running cycle lastText may be stale or empty, so the label must not be overwritten
  // with it.
  if (updateCo == 0) return;
  StopCoroutine(updateCo);
  updateCo = 0;
  if (lbl) lbl->SetText(lastText);
}

engine::Coroutine TextAnimation::Cycle() {
  size_t i = 0;
  while (!textList.empty()) {
    // The list is read afresh on each round, so it may change during the wait. With three entries
    // i runs 0, 1, 2, and 3 wraps to 0; a shortened list wraps the same way.
    if (i >= textList.size()) i = 0;
    if (lbl) lbl->SetText(textList[i]);
    co_await engine::Seconds(speed);
    ++i;
  }
  // Reached when the list was emptied during a wait. The id is cleared so that a later play does
  // not try to stop a finished cycle.
  updateCo = 0;
}

// ----------------------------------------------------------- ResponsiveBG ---

void ResponsiveBGItem::UpdateSize(engine::Vec2 size) const {
  if (!bg) return;
  const engine::Vec2 current = bg->size();
  float width = current.x, height = current.y;
  // The margin is added only around real text: 100 wide with an XSpace of 20 gives 120, but 0
  // stays 0, so an empty label leaves no strip of margin. An axis that is not responsive keeps its
  // current size.
  if (ResponsiveX) width = size.x + (size.x > 0 ? XSpace : 0);
  if (ResponsiveY) height = size.y + (size.y > 0 ? YSpace : 0);
  bg->SetSize({width, height});
}

engine::Vec2 ResponsiveBG::LabelSize() const {
  auto* label = GetComponent<engine::Text>();
  // The measure gives an empty label one line of height; a bubble around no
  // text should vanish instead.
  if (!label || label->plainText().empty()) return {0, 0};
  return {label->preferredWidth(), label->preferredHeight()};
}

void ResponsiveBG::UpdateSize() {
  if (bgList.empty()) return;
  const engine::Vec2 size = LabelSize();
  for (const auto& item : bgList) item.UpdateSize(size);
}

void ResponsiveBG::UpdateSizeDelay(float delay) {
  Invoke("UpdateSize", delay, [this] { UpdateSize(); });
}

void ResponsiveBG::Configure(const nlohmann::json& p) {
  auto it = p.find("bgList");
  if (it == p.end() || !it->is_array()) return;
  // This also drops the bound backgrounds, so BindReferences has to run after this method.
  bgList.clear();
  for (const auto& e : *it) {
    ResponsiveBGItem item;
    if (e.is_object()) {
      ui::ReadProperty(e, "ResponsiveX", item.ResponsiveX);
      ui::ReadProperty(e, "ResponsiveY", item.ResponsiveY);
      ui::ReadProperty(e, "XSpace", item.XSpace);
      ui::ReadProperty(e, "YSpace", item.YSpace);
    }
    // An entry that is not an object is still added, with default settings, because references are
    // matched to entries by position.
    bgList.push_back(item);
  }
}

void ResponsiveBG::BindReferences(engine::ReferenceBinder& b) {
  std::vector<engine::GameObject*> bgs;
  b.Bind("bgList", bgs);
  // The list only grows: a background without settings gets the defaults, and an entry without a
  // background keeps a null bg, which its UpdateSize skips.
  if (bgList.size() < bgs.size()) bgList.resize(bgs.size());
  for (size_t i = 0; i < bgs.size(); ++i) bgList[i].bg = bgs[i];
}

// ------------------------------------------------------------- LoaderTips ---

void LoaderTips::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("tipText", tipText);
}

void LoaderTips::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "tips", tips);
}

void LoaderTips::Awake() {
  if (!tipText) tipText = GetComponent<engine::Text>();
}

void LoaderTips::ShowTip() {
  if (!tipText) return;
  if (auto tip = ExtentionMethods::GetRandom(tips)) tipText->SetText(*tip);
}

void LoaderTips::OnEnable() {
  ShowTip();
}

void LoaderTips::Start() {
  ShowTip();
}

// -------------------------------------------------------------- LightLine ---

void LightLine::BindReferences(engine::ReferenceBinder& b) {
  b.Bind("imageList", imageList);
}

void LightLine::Configure(const nlohmann::json& p) {
  ui::ReadSprite(p, "defultSprite", defultSprite);
  ui::ReadSprites(p, "spriteList", spriteList);
  ui::ReadProperty(p, "frameUpdate", frameUpdate);
  ui::ReadProperty(p, "reverse", reverse);
  ui::ReadProperty(p, "playAnimation", playAnimation);
}

void LightLine::setDefult() {
  for (auto* image : imageList)
    if (image) image->sprite = defultSprite;
}

void LightLine::Step() {
  // Signed, so that the wrap below can handle a negative index: with 3 sprites, -1 becomes (-1 +
  // 3) % 3 = 2.
  const int n = static_cast<int>(spriteList.size());
  if (n == 0) return;
  if (playAnimation) {
    // An index set from outside the list's range would pick no sprite.
    currentIndex = ((currentIndex % n) + n) % n;
    // With 3 sprites and index 1, the images show sprites 1, 2, 0, 1 and so on, so a chain longer
    // than the list repeats it.
    for (size_t i = 0; i < imageList.size(); ++i)
      if (imageList[i]) imageList[i]->sprite = spriteList[(i + currentIndex) % n];
    // Lowering the index moves the pattern towards the end of the chain: from index 0 to 2 of 3,
    // the images go from 0, 1, 2 to 2, 0, 1. Raising it moves the pattern towards the start.
    if (reverse)
      currentIndex = (currentIndex + 1) % n;
    else
      currentIndex = currentIndex == 0 ? n - 1 : currentIndex - 1;
    lastPlay = true;
  } else if (lastPlay) {
    // The reset runs once per stop; later steps leave the images alone. As lastPlay starts out
    // true, a chain that is off from the beginning also gets the default sprite.
    lastPlay = false;
    setDefult();
    currentIndex = 0;
  }
}

void LightLine::Update() {
  // A step of 0 frames (or less) would divide by zero; it means every frame.
  const uint64_t every = frameUpdate > 0 ? static_cast<uint64_t>(frameUpdate) : 1;
  // Counting the engine's frames instead of its own keeps chains with the same frameUpdate in
  // step. With 5, steps fall on frames 5, 10, 15, and a change of playAnimation shows at the next
  // of these.
  if (engine().time().frameCount % every == 0) Step();
}

// ----------------------------------------------------------- PathAnimator ---

void PathAnimator::BindReferences(engine::ReferenceBinder& b) {
  b.BindOptional("anim", anim);
}

void PathAnimator::Configure(const nlohmann::json& p) {
  ui::ReadProperty(p, "value", value);
  ui::ReadProperty(p, "pathAnimationName", pathAnimationName);
}

void PathAnimator::Awake() {
  if (!anim) anim = GetComponent<engine::Animator>();
}

void PathAnimator::Start() {
  // Update sets the position each frame, so the animation must not advance by itself.
  if (anim) anim->speed = 0;
}

// The engine has no separate physics step; posing once a frame, before the
// frame is drawn, shows the same picture.
void PathAnimator::Update() {
  if (!anim) return;
  // The position runs against the value: 0.75 poses the state a quarter of the way in. Values
  // outside 0..1 are held at the nearer end.
  anim->Play(pathAnimationName, 1.0 - std::clamp(value, 0.f, 1.f));
}

}  // namespace kalvora
