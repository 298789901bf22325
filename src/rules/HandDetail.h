// The result of evaluating a hand: its type, a point that orders hands, the
// luck shown on the local player's meter and a short name of the hand.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kalvora::rules {

// In rising order of strength.
enum class HandType : std::int32_t {
  HighCard = 0,
  Pair = 1,
  Color = 2,
  Sequence = 3,
  PureSequence = 4,
  Trail = 5,
};

// The member name ("HighCard", "PureSequence"); the seat shows it as is.
// Empty for a value outside the enum.
std::string_view HandTypeName(HandType type);

// The hand's description text ("High Card", "Pure Sequence").
std::string_view HandTypeDescription(HandType type);

// A hand's description text, held inside the HandDetail: every text an
// evaluator writes is short ("Pure Sequence", "Trio of 10", "999"), and an
// evaluation should neither allocate nor call out to copy a string. Longer
// text is cut at kCapacity bytes.
class HandText {
 public:
  static constexpr std::size_t kCapacity = 22;

  constexpr HandText() = default;
  constexpr HandText(std::string_view text) { assign(text); }  // NOLINT: text converts
  constexpr HandText(const char* text) : HandText(std::string_view(text)) {}  // NOLINT

  constexpr HandText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  constexpr HandText& operator=(const char* text) { return *this = std::string_view(text); }
  constexpr HandText& operator+=(std::string_view text) {
    append(text);
    return *this;
  }

  constexpr void assign(std::string_view text) {
    size_ = 0;
    append(text);
  }
  constexpr void append(std::string_view text) {
    for (char c : text) {
      if (size_ == kCapacity) break;
      text_[size_++] = c;
    }
    text_[size_] = '\0';
  }

  constexpr std::string_view view() const { return {text_, size_}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT: reads as text
  std::string str() const { return std::string(view()); }
  constexpr const char* c_str() const { return text_; }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }

  friend constexpr bool operator==(const HandText& a, const HandText& b) {
    return a.view() == b.view();
  }
  friend constexpr bool operator==(const HandText& a, std::string_view b) { return a.view() == b; }
  friend constexpr bool operator==(const HandText& a, const char* b) {
    return a.view() == std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const HandText& text);

 private:
  char text_[kCapacity + 1] = {};
  std::uint8_t size_ = 0;
};

namespace detail {

struct LuckBand {
  float start;
  float end;
};

// Luck bands (start, end) by hand type. In the header so that an evaluation
// computes luck without a call.
inline constexpr std::array<LuckBand, 6> kLuckBands = {{
    {0.0f, 0.4f},
    {0.4f, 0.6f},
    {0.6f, 0.77f},
    {0.77f, 0.87f},
    {0.87f, 0.97f},
    {0.97f, 1.0f},
}};

// The description of each hand type, ready to be copied into a HandDetail.
inline constexpr std::array<HandText, 6> kDescriptionTexts = {
    HandText("High Card"), HandText("Pair"),          HandText("Color"),
    HandText("Sequence"),  HandText("Pure Sequence"), HandText("Trail"),
};

inline constexpr bool IsHandType(HandType type) {
  const auto i = static_cast<std::int32_t>(type);
  return i >= 0 && i < static_cast<std::int32_t>(kLuckBands.size());
}

}  // namespace detail

struct HandDetail {
  std::int32_t point = 0;
  HandType handType = HandType::HighCard;
  HandText description;
  float luck = 0.0f;

  // The start of the type's luck band and the band's width; 0 and 0 for a
  // type outside the enum.
  static float getLuckStartOnHandType(HandType handType) {
    return detail::IsHandType(handType)
               ? detail::kLuckBands[static_cast<std::size_t>(handType)].start
               : 0.0f;
  }
  static float getLuckRangeOnHandType(HandType handType) {
    if (!detail::IsHandType(handType)) return 0.0f;
    const detail::LuckBand& band = detail::kLuckBands[static_cast<std::size_t>(handType)];
    return band.end - band.start;
  }

  // luck = start + (point - type * 3000) * width / 3000, in single precision.
  void calculateLuckOnHandType() {
    const float start = getLuckStartOnHandType(handType);
    const float width = getLuckRangeOnHandType(handType);
    // Widened so that a point far outside the bands cannot overflow.
    const std::int64_t offset =
        static_cast<std::int64_t>(point) - static_cast<std::int64_t>(handType) * 3000;
    luck = start + static_cast<float>(offset) * width / 3000.0f;
  }
};

}  // namespace kalvora::rules
