/*
 * Looks up the names and description texts of hand types and prints a HandText; a type outside the
 * enum gives empty text.
 */
#include "rules/HandDetail.h"

#include <array>
#include <ostream>

namespace kalvora::rules {

namespace {

// Indexed by the enum's number, so the order must match HandType: 3 is "Sequence".
constexpr std::array<std::string_view, 6> kNames = {"HighCard", "Pair",         "Color",
                                                    "Sequence", "PureSequence", "Trail"};

bool InRange(HandType type) {
  return detail::IsHandType(type);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const HandText& text) {
  return out << text.view();
}

std::string_view HandTypeName(HandType type) {
  return InRange(type) ? kNames[static_cast<std::size_t>(type)] : std::string_view();
}

std::string_view HandTypeDescription(HandType type) {
  return InRange(type) ? detail::kDescriptionTexts[static_cast<std::size_t>(type)].view()
                       : std::string_view();
}

}  // namespace kalvora::rules
