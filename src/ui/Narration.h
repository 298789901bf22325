// Narration: the game read aloud for a player who cannot see the screen. It
// speaks through the speech service, one line at a time, from a queue kept
// in order of importance, so that one's own turn and a time warning are never
// drowned by chatter; what the keyboard's selection lands on is said at once,
// in place of what was being said about the selection before. Q silences it.
//
// Off unless the player's setting or --narrate turns it on; off, nothing is
// queued and nothing changes for anyone else.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "core/GameManager.h"
#include "platform/engine/Component.h"

namespace kalvora {

namespace engine {
class PointerHandler;
}

enum class NarrationPriority : std::uint8_t {
  Urgent = 0,    // one's own turn, time running out
  Feedback = 1,  // one's own moves and what one asked for (one's cards)
  Focus = 2,     // what the keyboard's selection is on
  Game = 3,      // others' moves, stakes, the pot, results
  Chatter = 4,   // the dealer's remarks, chat
};

class Narrator : public engine::Component {
 public:
  static inline Narrator* intance = nullptr;
  // The stored setting; --narrate turns it on for one run without storing.
  static inline StoredBool isNarration{"isNarration", false};
  static inline bool forced = false;
  static bool enabled() { return forced || isNarration.get(); }

  // Queues a line (nothing when narration is off, or for an empty line).
  static void Say(const std::string& text, NarrationPriority priority = NarrationPriority::Game);
  // Stops what is being said and forgets the queue.
  static void Silence();
  // What a control says when selected: its label, what it is, its state.
  static std::string Describe(const engine::PointerHandler* control);

  // The longest queue kept: beyond it the oldest line of the least
  // important kind gives way.
  static constexpr std::size_t kMaxQueued = 12;
  // The table's news still waiting this long is news no more (a table of
  // quick players moves faster than speech, and the newest news matters):
  // every line but one's own moves, one's answers and the selection.
  static constexpr double kStaleSeconds = 6;

  std::size_t queued() const { return queue_.size(); }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  struct Line {
    std::string text;
    NarrationPriority priority;
    double queuedAt = 0;  // real time
  };
  void Queue(Line line);
  void Next();

  std::deque<Line> queue_;
  // What was last handed to the speech service, while it speaks.
  NarrationPriority speaking_ = NarrationPriority::Chatter;
  bool busy_ = false;
  int selectListener_ = 0;
};

}  // namespace kalvora
