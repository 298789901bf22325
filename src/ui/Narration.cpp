/*
 * Reads the game aloud through the speech service, one line at a time. Say puts a line into a
 * queue sorted by priority, and Queue decides whether it cuts off the line being spoken. Next then
 * hands over the front line if the service is free, and Update calls Next again each frame while
 * lines wait or one is being spoken. Selection events from the input system arrive by the same
 * road, as Focus lines made by Describe.
 */
#include "ui/Narration.h"

#include <algorithm>
#include <cctype>

#include "core/ExtentionMethods.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Controls.h"
#include "platform/engine/ui/Graphics.h"
#include "platform/engine/ui/Input.h"
#include "ui/Speech.h"

namespace kalvora {

namespace {

// The label as read: markup dropped, line breaks as spaces.
std::string Plain(const std::string& rich) {
  // Characters from '<' through '>' are skipped, so "<b>Play</b>" reads "Play". A label of nothing
  // but tags and spaces comes back empty, which lets Describe fall back on the object's name.
  std::string out;
  bool tag = false;
  for (char c : rich) {
    if (c == '<') tag = true;
    if (!tag) out += (c == '\n' || c == '\r') ? ' ' : c;
    if (c == '>') tag = false;
  }
  auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// "BackBtn" -> "Back", "SideShow" -> "Side Show": for a control without text.
std::string FromName(std::string name) {
  // The length test keeps a control named just "Button" from losing its whole name.
  for (const char* suffix : {"Btn", "Button"})
    if (name.size() > std::string(suffix).size() && name.ends_with(suffix))
      name.resize(name.size() - std::string(suffix).size());
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '_') c = ' ';
    // A space goes in where a capital follows a small letter, so "HUDMenu" stays whole.
    // "Side_Show" gets one space, as the character before its second S is the underscore.
    if (i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
        std::islower(static_cast<unsigned char>(name[i - 1])))
      out += ' ';
    out += c;
  }
  return out;
}

}  // namespace

void Narrator::Say(const std::string& text, NarrationPriority priority) {
  // The setting is tested for each line, so switching narration on or off takes effect from the
  // next one.
  if (!intance || !enabled() || text.empty()) return;
  intance->Queue({text, priority, intance->engine().time().realtimeSinceStartup});
}

void Narrator::Silence() {
  if (!intance) return;
  intance->queue_.clear();
  // Speech is stopped when a line from here is out, so an idle narrator leaves the service alone.
  if (intance->busy_)
    if (TextToSpeech* s = Speech()) s->Stop();
  intance->busy_ = false;
}

std::string Narrator::Describe(const engine::PointerHandler* control) {
  if (!control || !control->gameObject()) return "";
  const engine::GameObject* go = control->gameObject();
  std::string label;
  if (auto* text = go->GetComponentInChildren<engine::Text>()) label = Plain(text->text());
  if (label.empty()) label = FromName(go->name);
  if (auto* t = dynamic_cast<const engine::Toggle*>(control))
    return label + ", switch, " + (t->isOn() ? "on" : "off");
  if (auto* s = dynamic_cast<const engine::Slider*>(control))
    return label + ", slider, " +
           std::to_string(static_cast<int>(s->normalizedValue() * 100 + 0.5f)) + " percent";
  if (auto* d = dynamic_cast<const engine::Dropdown*>(control))
    return FromName(go->name) + ", list, " + d->captionText();
  if (auto* f = dynamic_cast<const engine::InputField*>(control)) {
    // A password's content is not read out; the field is described by its placeholder, as if it
    // were empty.
    std::string shown = f->contentType == engine::ContentType::Password ? "" : f->text();
    return FromName(go->name) + ", text field" +
           (shown.empty() ? (f->placeholder.empty() ? "" : ", " + f->placeholder) : ", " + shown);
  }
  return label + ", button";
}

void Narrator::Queue(Line line) {
  if (line.priority == NarrationPriority::Focus) {
    // Only the newest selection matters: an older one waiting or being said
    // gives way to it.
    std::erase_if(queue_, [](const Line& l) { return l.priority == NarrationPriority::Focus; });
    // Larger values matter less, so a selection also cuts off Game and Chatter lines, while Urgent
    // and Feedback lines are heard out.
    if (busy_ && speaking_ >= NarrationPriority::Focus) {
      if (TextToSpeech* s = Speech()) s->Stop();
      // Clearing busy_ lets Next speak at once, without asking whether the service has finished
      // stopping.
      busy_ = false;
    }
  } else if (line.priority == NarrationPriority::Urgent && busy_ &&
             speaking_ == NarrationPriority::Chatter) {
    if (TextToSpeech* s = Speech()) s->Stop();
    busy_ = false;
  }
  // Before the first line of a less important kind, after those of its own.
  auto at = std::find_if(queue_.begin(), queue_.end(),
                         [&](const Line& l) { return l.priority > line.priority; });
  queue_.insert(at, std::move(line));
  while (queue_.size() > kMaxQueued) {
    // max_element returns the first of equal maxima, which is the oldest line of the least
    // important kind. The new line itself can be the one dropped.
    auto least = std::max_element(queue_.begin(), queue_.end(), [](const Line& a, const Line& b) {
      return a.priority < b.priority;
    });
    queue_.erase(least);
  }
  Next();
}

void Narrator::Next() {
  TextToSpeech* s = Speech();
  // Without a speech service the lines stay queued, up to kMaxQueued.
  if (!s) return;
  // busy_ alone does not show that a line has ended; the service has to be asked.
  if (busy_ && s->IsSpeaking()) return;
  busy_ = false;
  const double now = engine().time().realtimeSinceStartup;
  // What the player asked for or did is said however late; the table's
  // news is not, once the table has moved on.
  auto stale = [&](const Line& l) {
    return l.priority != NarrationPriority::Feedback && l.priority != NarrationPriority::Focus &&
           now - l.queuedAt > kStaleSeconds;
  };
  // Age is checked just before speaking, since lines grow old behind a long one. A Game line
  // queued at 10.0 s is dropped after 16.0 s.
  std::erase_if(queue_, stale);
  if (queue_.empty()) return;
  Line line = std::move(queue_.front());
  queue_.pop_front();
  speaking_ = line.priority;
  busy_ = true;
  // In the log too: what a player heard, in order, for a bug report or a test.
  ExtentionMethods::Log("Narration : " + line.text);
  s->Speak(line.text);
}

void Narrator::Awake() {
  intance = this;
}

void Narrator::Start() {
  // The listener goes through the static Say and holds no pointer to this object. It stays
  // attached while narration is off, and Say discards its lines.
  selectListener_ = engine::InputSystem::Of(engine()).onSelect.Add([](engine::PointerHandler* c) {
    if (c) Say(Describe(c), NarrationPriority::Focus);
  });
}

void Narrator::Update() {
  // Silencing comes before the queue is served, so no waiting line starts in the same frame. The
  // busy_ test below lets Next clear the flag after the last line has ended.
  if (engine::Input::GetKeyDown(engine::Key::Q)) Silence();
  if (!queue_.empty() || busy_) Next();
}

void Narrator::OnDestroy() {
  // Zero means Start has not run and there is nothing to remove.
  if (selectListener_) engine::InputSystem::Of(engine()).onSelect.Remove(selectListener_);
  if (intance == this) intance = nullptr;
}

}  // namespace kalvora
