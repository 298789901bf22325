/*
 * Fills the drawing components from scene JSON, copies them onto other objects and keeps a text's
 * parsed runs current. Each Configure lets Graphic read the shared colour and raycast flag before
 * its own keys, and each CloneOnto adds a component of its own type to the target, then copies the
 * shared part through CopyGraphic and its own fields after that. Text parses lazily: changes mark
 * the runs stale, and runs(), which the size queries also go through, parses again when needed.
 */
#include "platform/engine/ui/Graphics.h"

#include <nlohmann/json.hpp>

#include "platform/engine/ui/PropertyReader.h"

#include "platform/engine/GameObject.h"

namespace kalvora::engine {

// A string is wrapped as the colour of a one-letter rich text, so scene data takes the same colour
// spellings as the tags in a text. Exactly one coloured run must come back. When the result is
// false, out keeps its old value.
bool ColorFromJson(const nlohmann::json& j, Color& out) {
  if (j.is_string()) {
    auto runs = ParseRichText("<color=" + j.get<std::string>() + ">x</color>", 10);
    if (runs.size() == 1 && runs[0].hasColor) {
      out = runs[0].color;
      return true;
    }
    return false;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha starts at 1 for arrays of three: [1, 0.5, 0] gives {1, 0.5, 0, 1}. Values are not
    // clamped.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return false;
      v[i] = j[i].get<float>();
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
  }
  return false;
}

void Graphic::Configure(const nlohmann::json& p) {
  // A colour that cannot be read leaves the current one in place, since ColorFromJson writes only
  // on success.
  if (auto it = p.find("color"); it != p.end()) ColorFromJson(*it, color);
  ReadProperty(p, "raycastTarget", raycastTarget);
}

Tween Graphic::DOFade(float alpha, float duration) {
  // The getter and setter capture a raw this, so they must not run once the component is gone.
  return engine::DOFade(
      this, [this] { return color; }, [this](Color c) { color = c; }, alpha, duration);
}

Tween Graphic::DOColor(Color target, float duration) {
  return engine::DOColor(
      this, [this] { return color; }, [this](Color c) { color = c; }, target, duration);
}

bool Image::SetSprite(std::string_view path) {
  if (path.empty()) {
    sprite = nullptr;
    return true;
  }
  // A failed load also replaces the old sprite with null, so after false the image has no sprite.
  sprite = Assets::LoadSprite(path);
  return sprite != nullptr;
}

void Image::SetNativeSize() {
  if (sprite && gameObject()) gameObject()->SetSize({float(sprite->width), float(sprite->height)});
}

void Image::Configure(const nlohmann::json& p) {
  Graphic::Configure(p);
  if (auto it = p.find("sprite"); it != p.end() && it->is_string())
    SetSprite(it->get<std::string>());
  // "type" names the component itself, so the image's own type is "imageType".
  std::string t;
  ReadProperty(p, "imageType", t);
  if (t == "Filled") type = ImageType::Filled;
  if (t == "Sliced") type = ImageType::Sliced;
  std::string m;
  ReadProperty(p, "fillMethod", m);
  if (m == "Horizontal") fillMethod = FillMethod::Horizontal;
  if (m == "Vertical") fillMethod = FillMethod::Vertical;
  if (m == "Radial90") fillMethod = FillMethod::Radial90;
  if (m == "Radial180") fillMethod = FillMethod::Radial180;
  if (m == "Radial360") fillMethod = FillMethod::Radial360;
  ReadProperty(p, "fillAmount", fillAmount);
  ReadProperty(p, "fillOrigin", fillOrigin);
  ReadProperty(p, "fillClockwise", fillClockwise);
  ReadProperty(p, "preserveAspect", preserveAspect);
}

Component* Image::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<Image>();
  CopyGraphic(*c);
  c->sprite = sprite;
  c->type = type;
  c->fillMethod = fillMethod;
  c->fillAmount = fillAmount;
  c->fillOrigin = fillOrigin;
  c->fillClockwise = fillClockwise;
  c->preserveAspect = preserveAspect;
  return c;
}

void RawImage::Configure(const nlohmann::json& p) {
  Graphic::Configure(p);
  if (auto it = p.find("texture"); it != p.end() && it->is_string()) {
    // A picture from the assets, shown as a texture.
    if (auto s = Assets::LoadSprite(it->get<std::string>())) {
      // A new Texture is made instead of resizing the old one, which clones may share. If the load
      // fails, the old texture stays.
      texture = std::make_shared<Texture>();
      texture->width = s->width;
      texture->height = s->height;
    }
  }
}

Component* RawImage::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<RawImage>();
  CopyGraphic(*c);
  // Only the pointer is copied: both components share one Texture, and a change to it shows in
  // both.
  c->texture = texture;
  c->uvRect = uvRect;
  return c;
}

// Setting an equal text does nothing, so version_ rises only when the string really changes.
void Text::SetText(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  runsDirty_ = true;
  ++version_;
}

// Const, but it refills a mutable cache. fontSize is a public field that can change without a
// call, so it is compared with the size of the last parse. The returned reference shows new
// contents after the next parse.
const std::vector<TextRun>& Text::runs() const {
  if (runsDirty_ || parsedSize_ != fontSize) {
    runs_ = ParseRichText(text_, fontSize, richText);
    if (bold || italic)
      for (auto& r : runs_) {
        // The component's flags add to those of the tags: a bold Text has no run that is not bold.
        r.bold = r.bold || bold;
        r.italic = r.italic || italic;
      }
    runsDirty_ = false;
    parsedSize_ = fontSize;
  }
  return runs_;
}

float Text::preferredWidth() const {
  return MeasureRuns(runs(), font, fontSize, lineSpacing).width;
}
float Text::preferredHeight() const {
  return MeasureRuns(runs(), font, fontSize, lineSpacing).height;
}

void Text::Configure(const nlohmann::json& p) {
  Graphic::Configure(p);
  if (auto it = p.find("text"); it != p.end() && it->is_string()) SetText(it->get<std::string>());
  ReadProperty(p, "font", font);
  ReadProperty(p, "fontSize", fontSize);
  ReadProperty(p, "richText", richText);
  ReadProperty(p, "bold", bold);
  ReadProperty(p, "italic", italic);
  ReadProperty(p, "lineSpacing", lineSpacing);
  ReadProperty(p, "bestFit", bestFit);
  ReadProperty(p, "minSize", minSize);
  // The names stand in the order of TextAnchor (index 4 is MiddleCenter in both), so a change to
  // one needs the same change in the other.
  static const char* const kAnchors[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                         "MiddleLeft", "MiddleCenter", "MiddleRight",
                                         "LowerLeft",  "LowerCenter",  "LowerRight"};
  ReadEnumProperty(p, "alignment", kAnchors, alignment);
  // runs() watches only fontSize by itself; a change of richText, bold or italic needs this mark
  // to take effect.
  runsDirty_ = true;
}

Component* Text::CloneOnto(GameObject& target) const {
  auto* c = target.AddComponent<Text>();
  CopyGraphic(*c);
  c->font = font;
  c->fontSize = fontSize;
  c->alignment = alignment;
  c->richText = richText;
  c->bold = bold;
  c->italic = italic;
  c->lineSpacing = lineSpacing;
  c->bestFit = bestFit;
  c->minSize = minSize;
  c->SetText(text_);
  return c;
}

}  // namespace kalvora::engine
