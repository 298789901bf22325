/*
 * Turns the JSON of the dealer template into the dealer list and the remark sets. Both readers
 * return an empty list when the value is not an array, and a missing or mistyped field takes its
 * default instead of ending the load. Remark lists are reached by index, which ties each JSON key
 * to its SoundList field.
 */
#include "table/DealerData.h"

#include <nlohmann/json.hpp>

namespace kalvora {

namespace {

// A key that is absent and a value of the wrong type end the same way: a "silverPrice" written as
// "50" in quotes makes get throw, and the price becomes 0.
template <class T>
T Field(const nlohmann::json& o, const char* key, T fallback) {
  auto it = o.find(key);
  if (it == o.end()) return fallback;
  try {
    return it->get<T>();
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
}

}  // namespace

// The order here must match kRemarkLists, since callers use one index for both: 8 is bluffMessage
// in each. The index is not checked and must stay below the length of that table.
std::vector<DealerMessage>& RemarkList(SoundList& s, std::size_t index) {
  std::vector<DealerMessage>* lists[] = {&s.highCardMessage,
                                         &s.pairCardMessage,
                                         &s.colorCardMessage,
                                         &s.sequenceCardMessage,
                                         &s.pureSequenceCardMessage,
                                         &s.trioCardMessage,
                                         &s.goodCardMessage,
                                         &s.blindMessage,
                                         &s.bluffMessage,
                                         &s.winMessage,
                                         &s.winBluffMessage,
                                         &s.lossMessage,
                                         &s.lossBluffMessage,
                                         &s.timeupMessage,
                                         &s.tipMessage};
  return *lists[index];
}

std::vector<DealerInfo> ReadDealerList(const nlohmann::json& list) {
  std::vector<DealerInfo> out;
  if (!list.is_array()) return out;
  for (const auto& d : list) {
    // A skipped entry leaves no gap. Positions in the result serve as dealer ids, so entries after
    // it move down by one.
    if (!d.is_object()) continue;
    DealerInfo info;
    info.dealerName = Field<std::string>(d, "dealerName", "");
    const auto sprite = Field<std::string>(d, "dealerSprite", "");
    if (!sprite.empty()) info.dealerSprite = engine::Assets::LoadSprite(sprite);
    info.modelPath = Field<std::string>(d, "modelPath", "");
    info.silverPrice = Field<std::int64_t>(d, "silverPrice", 0);
    info.goldPrice = Field<std::int64_t>(d, "goldPrice", 0);
    out.push_back(std::move(info));
  }
  return out;
}

std::vector<DealerLanguage> ReadDealerLanguages(const nlohmann::json& list) {
  std::vector<DealerLanguage> out;
  if (!list.is_array()) return out;
  for (const auto& l : list) {
    if (!l.is_object()) continue;
    DealerLanguage lang;
    lang.language = Field<std::string>(l, "language", "");
    const auto code = Field<std::string>(l, "code", "");
    auto remarks = l.find("remarks");
    if (remarks != l.end() && remarks->is_object()) {
      for (std::size_t i = 0; i < std::size(kRemarkLists); ++i) {
        auto it = remarks->find(kRemarkLists[i]);
        if (it == remarks->end() || !it->is_array()) continue;
        auto& target = RemarkList(lang.soundList, i);
        for (std::size_t k = 0; k < it->size(); ++k) {
          if (!(*it)[k].is_string()) continue;
          DealerMessage m;
          m.message = (*it)[k].get<std::string>();
          // The clip number is the position in the JSON array, not in the target list. In ["Hi",
          // 5, "Bye"] the number is skipped and "Bye" still gets the clip ending in "_2".
          if (!code.empty())
            m.audioClip = engine::Assets::LoadAudio("Dealer/Voice/" + code + "/" + kRemarkLists[i] +
                                                    "_" + std::to_string(k));
          target.push_back(std::move(m));
        }
      }
    }
    out.push_back(std::move(lang));
  }
  return out;
}

}  // namespace kalvora
