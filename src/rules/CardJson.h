// JSON forms for code that already links nlohmann_json (the rules library
// itself does not; header-only on purpose): the card's wire form
// {"Type": 4, "Value": 14}, and an evaluator written out field by field as
// the practice routines log it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "rules/Card.h"
#include "rules/HandDetail.h"
#include "rules/SimpleGame.h"

namespace kalvora::rules {

template <class Json = nlohmann::ordered_json>
Json CardToJson(const Card& card) {
  Json json = Json::object();
  json["Type"] = static_cast<std::int32_t>(card.Type);
  json["Value"] = static_cast<std::int32_t>(card.Value);
  return json;
}

namespace detail {

template <class Json>
bool ReadCardField(const Json& json, const char* name, std::int64_t low, std::int64_t high,
                   std::int32_t& out, std::string& error) {
  const auto it = json.find(name);
  if (it == json.end() || it->is_null()) return true;  // missing fields stay 0
  if (!it->is_number_integer()) {
    error = std::string("card field \"") + name + "\" is not an integer";
    return false;
  }
  // Read as unsigned first when it is one, so a huge number is not folded
  // into range by the conversion.
  if (it->is_number_unsigned() &&
      it->template get<std::uint64_t>() > static_cast<std::uint64_t>(high)) {
    error = std::string("card field \"") + name + "\" is out of range";
    return false;
  }
  const auto value = it->template get<std::int64_t>();
  if (value < low || value > high) {
    error = std::string("card field \"") + name + "\" is out of range";
    return false;
  }
  out = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace detail

// Reads one card. Missing (or null) fields stay 0, as the client's field
// mapping leaves them; a value that is not an integer, or lies outside the
// suits and ranks, is refused with a reason in `error` and `out` untouched.
template <class Json>
bool CardFromJson(const Json& json, Card& out, std::string& error) {
  if (!json.is_object()) {
    error = "a card is not a JSON object";
    return false;
  }
  std::int32_t type = 0;
  std::int32_t value = 0;
  if (!detail::ReadCardField(json, "Type", kLowestCardType, kHighestCardType, type, error) ||
      !detail::ReadCardField(json, "Value", kLowestCardValue, kHighestCardValue, value, error)) {
    return false;
  }
  out = Card(static_cast<CardType>(type), static_cast<CardValue>(value));
  return true;
}

template <class Json = nlohmann::ordered_json>
Json HandDetailToJson(const HandDetail& detail) {
  Json json = Json::object();
  json["point"] = detail.point;
  json["handType"] = static_cast<std::int32_t>(detail.handType);
  json["description"] = detail.description.str();
  json["luck"] = detail.luck;
  return json;
}

// {"result": {...} or null, "cards": [...], "baseCard": [...]}.
template <class Json = nlohmann::ordered_json>
Json EvaluatorToJson(const SimpleGame& game) {
  Json json = Json::object();
  json["result"] = game.result ? HandDetailToJson<Json>(*game.result) : Json();
  Json cards = Json::array();
  for (const Card* card : game.cards) cards.push_back(CardToJson<Json>(*card));
  json["cards"] = std::move(cards);
  Json base = Json::array();
  for (const Card* card : game.baseCard) base.push_back(CardToJson<Json>(*card));
  json["baseCard"] = std::move(base);
  return json;
}

}  // namespace kalvora::rules
