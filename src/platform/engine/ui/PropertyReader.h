// Reading component properties from scene data: a value of the wrong type
// or a missing one leaves the field as it was (scene files are data, and a
// typo must not crash the load).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace kalvora::engine {

template <class T>
void ReadProperty(const nlohmann::json& p, const char* key, T& out) {
  if (auto it = p.find(key); it != p.end() && !it->is_null()) {
    try {
      out = it->get<T>();
    } catch (const nlohmann::json::exception&) {
    }
  }
}

// An enumeration written by the names of its members, in member order.
template <class E, size_t N>
void ReadEnumProperty(const nlohmann::json& p, const char* key, const char* const (&names)[N],
                      E& out) {
  std::string name;
  ReadProperty(p, key, name);
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) out = static_cast<E>(i);
}

}  // namespace kalvora::engine
