// What the lobby's files share: the chips rule's numbers, the refusal's
// text and two small text helpers. Not for use outside HomeScene*.cpp.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "ui/Localization.h"

namespace kalvora::home_detail {

constexpr float kToastSeconds = 2.5f;
// A table is open to a balance of this many boots in its currency.
constexpr int64_t kChipsPerBoot = 128;
constexpr int64_t kPotLimitPerBoot = 1024;
constexpr const char* kNoChips = "You don't have sufficient chips. Please buy chips.";

// Nothing but white space.
inline bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

inline std::string Translated(const std::string& key) {
  return LocalizationManager::intance ? LocalizationManager::intance->getStringWithFont(key) : key;
}

}  // namespace kalvora::home_detail
