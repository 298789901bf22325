// A scroll list that snaps to its items. Each item has a point on the scroll
// axis (its normalised scroll position); once the list is released and has
// slowed down, it moves towards the nearest point at a steady speed and
// stops exactly on it, telling the item that lost the focus and the one that
// got it.
//
// Scene properties: "velocityDiff", "movingSpeed", "itemPoints".
// References: "scrollRect" (optional; the element's own scroll view otherwise).
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/ui/Controls.h"

namespace kalvora {

class CenterInScroll : public engine::Component {
 public:
  engine::ScrollRect* scrollRect = nullptr;
  float velocityDiff = 100;
  // Normalised scroll units per second.
  float movingSpeed = 0.1f;
  std::vector<float> itemPoints;
  engine::Listeners<int> OnGetFocus;
  engine::Listeners<int> OnLostFocus;
  int32_t lastPage = -1;
  bool isDrag = false;

  // The item whose point is nearest to the position (among those closer than
  // 1.0; the first on equal distance; 0 when none is).
  int currentIndex() const;
  // Jumps to an item (an index out of range means the first).
  void SetCurrentIndex(int index);
  // One step towards the nearest item.
  void setOnCenter();
  float position() const;

  void BindReferences(engine::ReferenceBinder& b) override;
  void Configure(const nlohmann::json& p) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void SetPosition(float p);
  engine::ScrollRect* listened_ = nullptr;
  int beginDragId_ = 0;
  int endDragId_ = 0;
};

}  // namespace kalvora
