// The dealer's data: the dealers a table can have, and the remark sets, one
// per remark language, each remark a line of text and its recorded voice.
// The lists are read from the dealer template's properties, so a dealer or
// a remark is added without code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/ui/Assets.h"

namespace kalvora {

struct DealerInfo {
  std::string dealerName;
  engine::SpriteRef dealerSprite;  // the picture in the lists
  std::string modelPath;           // the template of the dealer's character
  std::int64_t silverPrice = 0;
  std::int64_t goldPrice = 0;
};

struct DealerMessage {
  std::string message;
  engine::AudioClipRef audioClip;
};

struct SoundList {
  std::vector<DealerMessage> highCardMessage, pairCardMessage, colorCardMessage,
      sequenceCardMessage, pureSequenceCardMessage, trioCardMessage, goodCardMessage, blindMessage,
      bluffMessage, winMessage, winBluffMessage, lossMessage, lossBluffMessage, timeupMessage,
      tipMessage;
};

struct DealerLanguage {
  std::string language;
  SoundList soundList;
};

// "dealerList": [{"dealerName", "dealerSprite", "modelPath", "silverPrice",
// "goldPrice"}]. Entries that are not objects are skipped.
std::vector<DealerInfo> ReadDealerList(const nlohmann::json& list);

// "dealerLanguages": [{"language", "code", "remarks": {"highCardMessage":
// ["text", ...], ...}}]. The voice of remark i of list L in a language with
// code C is the clip "Dealer/Voice/<C>/<L>_<i>"; a line without its clip is
// still shown.
std::vector<DealerLanguage> ReadDealerLanguages(const nlohmann::json& list);

// The names of SoundList's fields in their order, and the field itself.
inline constexpr const char* kRemarkLists[] = {"highCardMessage",
                                               "pairCardMessage",
                                               "colorCardMessage",
                                               "sequenceCardMessage",
                                               "pureSequenceCardMessage",
                                               "trioCardMessage",
                                               "goodCardMessage",
                                               "blindMessage",
                                               "bluffMessage",
                                               "winMessage",
                                               "winBluffMessage",
                                               "lossMessage",
                                               "lossBluffMessage",
                                               "timeupMessage",
                                               "tipMessage"};
std::vector<DealerMessage>& RemarkList(SoundList& s, std::size_t index);

}  // namespace kalvora
