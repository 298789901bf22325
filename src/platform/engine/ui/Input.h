// Pointer, keys and text. A backend (the SDL window, or a test) queues raw
// events; at the frame's input step they are routed:
//  - pointer down, up and click go to the top-most active element under the
//    pointer that draws or reacts (roots in the engine's DrawOrder; later
//    siblings and children are on top),
//    skipping subtrees a canvas group blocks, then to the nearest pointer
//    handler at or above it; a handler that is not interactable swallows the
//    event;
//  - keys are kept for the frame's GetKeyDown queries (the back key is
//    Escape on a desktop); while an input field takes typing, letters and
//    the space bar are its text and are not seen as keys;
//  - Tab, Shift+Tab, the arrows, Return and Space move and press the
//    keyboard's selection (Navigation.cpp), so that every control a click
//    can reach can be reached and pressed without a pointer;
//  - typed text goes to the focused input field.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/ui/Controls.h"

namespace kalvora::engine {

enum class Key {
  Unknown,
  Escape,
  Return,
  Backspace,
  Tab,
  Left,
  Right,
  Up,
  Down,
  Space,
  Delete,
  Shift,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z
};
// The letter key for 'a'..'z' (either case), else Key::Unknown.
Key LetterKey(char c);

class InputSystem : public EngineSystem {
 public:
  explicit InputSystem(Engine& engine);
  ~InputSystem() override;
  static InputSystem& Of(Engine& engine);

  // ---- queued by a backend, any time on the main thread ----
  void PointerDown(Vec2 canvasPoint, int button = 0);
  void PointerMove(Vec2 canvasPoint);
  void PointerUp(Vec2 canvasPoint, int button = 0);
  void Scroll(Vec2 canvasPoint, float amount);
  void KeyDown(Key key);
  void KeyUp(Key key);
  void TextInput(std::string utf8);

  // ---- tests ----
  // Clicks the element at that path (its centre), as a person would: the
  // click reaches whatever is on top there. Returns the handler that got it.
  PointerHandler* ClickAt(Vec2 canvasPoint);
  PointerHandler* Click(GameObject* element);
  // The element the pointer would hit at that point.
  GameObject* HitTest(Vec2 canvasPoint) const;

  // Every press of the pointer, anywhere (a touch effect follows it).
  Listeners<Vec2> onPointerDown;

  // ---- this frame ----
  bool GetKeyDown(Key key) const;
  bool GetKeyUp(Key key) const;
  bool GetKey(Key key) const;
  bool AnyKeyDown() const { return !down_.empty(); }
  Vec2 pointerPosition() const { return pointer_; }
  InputField* focused() const;
  void Focus(InputField* field);

  // ---- keyboard navigation (Navigation.cpp) ----
  // The control the keyboard works on (nullptr: none yet).
  PointerHandler* selected() const { return selected_.get(); }
  // Selects a control (scrolling it into its list's view); an input field
  // selected this way takes the typing.
  void Select(PointerHandler* control);
  // Whether the selection's ring shows: from a navigation key until the
  // next pointer press, as a person using the mouse does not want it.
  bool focusVisible() const { return focusVisible_ && selected(); }
  // The controls the keyboard can reach now, in reading order (rows top to
  // bottom, left to right within a row): every control a click at its
  // centre would reach, and every control of a list whose view a click
  // reaches (it scrolls into view when selected).
  std::vector<PointerHandler*> Navigable() const;
  // Presses a control as Return does.
  void Press(PointerHandler* control);
  // Every change of the selection (narration follows it).
  Listeners<PointerHandler*> onSelect;

  void OnInput(Engine& e) override;

 private:
  struct Event {
    enum Kind { Down, Move, Up, Wheel, KeyDown, KeyUp, Text } kind;
    Event(Kind k, Vec2 p = {}, int b = 0) : kind(k), point(p), button(b) {}
    Vec2 point;
    int button = 0;
    float amount = 0;
    Key key = Key::Unknown;
    std::string text;
  };
  void Route(const Event& ev);
  void RouteKey(Key key);
  bool Navigate(Key key);
  void Step(int direction);
  void MoveToward(Vec2 direction);
  PointerHandler* HandlerFor(GameObject* hit) const;

  Engine& engine_;
  std::vector<Event> queue_;
  std::vector<Key> down_, up_, held_;
  Vec2 pointer_;
  Ref<PointerHandler> pressed_;
  Ref<PointerHandler> dragging_;
  Vec2 pressPoint_;
  Ref<InputField> focused_;
  Ref<PointerHandler> selected_;
  bool focusVisible_ = false;
};

// Unity-style queries on the current engine's input.
struct Input {
  static bool GetKeyDown(Key key);
  static bool GetKeyUp(Key key);
  static bool GetKey(Key key);
};

}  // namespace kalvora::engine
