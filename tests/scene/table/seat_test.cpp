// The five seats of the table scene driven directly, as the table will drive
// them, on the manual clock.
#include <gtest/gtest.h>

#include "core/ExtentionMethods.h"
#include "scene/table/TableWorld.h"

using namespace kalvora;
using namespace kalvora::engine;
using kalvora::testing::TableWorld;

namespace {

class SeatTest : public TableWorld {};

TEST_F(SeatTest, TheSceneHasFiveSeatsAroundTheTableTheLocalOneInTheMiddle) {
  Load();
  for (size_t c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(seat(c)->ChairNo, static_cast<int>(c));
    EXPECT_EQ(seat(c)->isMyPlayer, c == 2);
    EXPECT_EQ(seat(c)->cards2d.size(), 3u);
    if (c != 2) {
      EXPECT_FALSE(seat(c)->PlayerUI->activeSelf());
    }
  }
  EXPECT_NE(mine(), nullptr);
  EXPECT_EQ(table->myPlayer(), mine());
}

}  // namespace
