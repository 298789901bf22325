// --control: the program driven from its standard input, one command a line,
// as a person would drive it (tests and scripts of whole runs). Each command
// gets one JSON line on standard output.
//
//   click PATH        a click at the centre of the element at PATH (the
//                     click reaches whatever is on top there, so an element
//                     under a cover is not reached: {"ok":false,"hit":...})
//   press PATH        the pointer pressed at the centre of the element at PATH
//   release PATH      and let go there (held between the two: push to talk)
//   type PATH TEXT    TEXT into the input field at PATH
//   text PATH         {"ok":true,"text":...,"shown":...} of a text label
//   image PATH        {"ok":true,"sprite":...,"shown":...} of an image
//   key NAME          a key pressed and released: Tab, Return, Space, Escape,
//                     the arrows, a letter; "shift+Tab" with Shift held
//   selected          {"ok":true,"path":...} of the keyboard's selection
//   scene             {"ok":true,"scene":NAME}
//
// PATH names an element from a root of any scene or a persistent object
// ("Canvas/NormalLogin/Guest", "GeneralFunction/ConfirmDialog/Box/Yes").
// A thread reads the lines and posts each command to the main loop, which
// sleeps between them as usual.
#pragma once

#include <memory>

namespace kalvora::engine {
class Engine;
}

namespace kalvora::app {

class ControlChannel {
 public:
  explicit ControlChannel(engine::Engine& engine);
  ~ControlChannel();
  ControlChannel(const ControlChannel&) = delete;
  ControlChannel& operator=(const ControlChannel&) = delete;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace kalvora::app
