// Reading a component's scene properties: a value is taken only when the key
// is present with the right type, so a scene can leave out any setting and
// keep the default given at creation.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/ui/Assets.h"

namespace kalvora::ui {

template <class T>
void ReadProperty(const nlohmann::json& p, const char* key, T& out) {
  auto it = p.find(key);
  if (it == p.end() || it->is_null()) return;
  try {
    out = it->get<T>();
  } catch (const nlohmann::json::exception&) {
    // A value of the wrong type keeps the default.
  }
}

// A sprite named by asset path; a missing key keeps the current one.
inline void ReadSprite(const nlohmann::json& p, const char* key, engine::SpriteRef& out) {
  auto it = p.find(key);
  if (it != p.end() && it->is_string()) out = engine::Assets::LoadSprite(it->get<std::string>());
}

inline void ReadSprites(const nlohmann::json& p, const char* key,
                        std::vector<engine::SpriteRef>& out) {
  auto it = p.find(key);
  if (it == p.end() || !it->is_array()) return;
  out.clear();
  for (const auto& s : *it)
    out.push_back(s.is_string() ? engine::Assets::LoadSprite(s.get<std::string>()) : nullptr);
}

inline void ReadClip(const nlohmann::json& p, const char* key, engine::AudioClipRef& out) {
  auto it = p.find(key);
  if (it != p.end() && it->is_string()) out = engine::Assets::LoadAudio(it->get<std::string>());
}

}  // namespace kalvora::ui
