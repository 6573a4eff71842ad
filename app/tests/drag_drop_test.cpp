/*
 * Checks how dropped file URLs become local paths and how the signals of one drag become page
 * events. FileDrag is a state machine: the first motion asks for the paths, their arrival gives
 * the enter event, further motions give over, and a drop gives the drop event and finishes the
 * drag. A leave is held back until the display settles, because the display also reports one right
 * before a drop. The tables replay signal sequences and compare the whole step returned after each
 * signal.
 */
#include "run/drag_drop.hpp"

#include <gtest/gtest.h>

namespace {

using namespace kivora_app::drag_drop;

TEST(DragDrop, DroppedPathsAreLocalFilesNamedInUtf8) {
  // A URL passes with the file scheme, an empty host or localhost, and a decoded path that is
  // valid UTF-8 without a zero byte. %C3%A9 is é in UTF-8, while a lone %E9 is not valid, so three
  // of the seven remain, in their given order.
  const std::vector<std::string> urls = {
      "file:///home/ann/Smith%20family.ged", "file://localhost/home/ann/photos",
      "http://localhost/home/ann/x.ged",     "file://server/share/y.ged",
      "file:///home/ann/caf%C3%A9.ged",      "file:///home/ann/caf%E9.ged",
      "file:///home/ann/nul%00.ged"};
  EXPECT_EQ(dropped_paths(urls),
            (std::vector<std::string>{"/home/ann/Smith family.ged", "/home/ann/photos",
                                      "/home/ann/caf\u00e9.ged"}));
}

// What the display reports of one drag, and what the page and the source get in return.
enum class Seen { Motion, Received, Left, Dropped, Settle };

// The defaults describe a step in which nothing happens, so {} in the table demands no events and
// no flags.
struct Expected {
  std::vector<PageEvent> events;
  bool fetch = false;
  bool finish = false;
  bool accepted = false;
};

struct Case {
  const char* name;
  std::vector<std::pair<Seen, Expected>> steps;
};

const Expected FETCH{{}, true};
const PageEvent ENTER{ENTER_EVENT, R"({"paths":["/a.ged","/b c.ged"]})"};
const PageEvent OVER{OVER_EVENT, "null"};
const PageEvent DROP{DROP_EVENT, R"({"paths":["/a.ged","/b c.ged"]})"};
const PageEvent LEAVE{LEAVE_EVENT, "null"};

TEST(DragDrop, OneDragBecomesTheFourPageEvents) {
  const std::vector<Case> cases = {
      {"enter, over, drop (the leave the display reports first is no leave)",
       {{Seen::Motion, FETCH},
        {Seen::Received, {{ENTER}}},
        {Seen::Motion, {{OVER}}},
        {Seen::Left, {}},
        {Seen::Dropped, {{DROP}, false, true, true}},
        {Seen::Settle, {}}}},
      {"no over before the paths have come",
       {{Seen::Motion, FETCH}, {Seen::Motion, {}}, {Seen::Received, {{ENTER}}}}},
      {"a drop before the paths waits for them",
       {{Seen::Motion, FETCH},
        {Seen::Left, {}},
        {Seen::Dropped, {}},
        {Seen::Settle, {}},
        {Seen::Received, {{ENTER, DROP}, false, true, true}}}},
      {"leaving without a drop, then coming back",
       {{Seen::Motion, FETCH},
        {Seen::Received, {{ENTER}}},
        {Seen::Left, {}},
        {Seen::Settle, {{LEAVE}}},
        {Seen::Motion, FETCH},
        {Seen::Received, {{ENTER}}}}},
      {"out and in again before the display is idle stays one drag",
       {{Seen::Motion, FETCH},
        {Seen::Received, {{ENTER}}},
        {Seen::Left, {}},
        {Seen::Motion, {{OVER}}},
        {Seen::Settle, {}}}},
      {"a drag that leaves before its paths come says nothing, and a late answer neither",
       {{Seen::Motion, FETCH}, {Seen::Left, {}}, {Seen::Settle, {}}, {Seen::Received, {}}}},
      {"a second answer changes nothing",
       {{Seen::Motion, FETCH}, {Seen::Received, {{ENTER}}}, {Seen::Received, {}}}},
  };
  // Each sequence starts with a new FileDrag, so no state passes from one case to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileDrag drag;
    int n = 0;
    for (const auto& [seen, expected] : c.steps) {
      SCOPED_TRACE(n++);
      FileDrag::Step step;
      switch (seen) {
        case Seen::Motion:
          step = drag.motion();
          break;
        case Seen::Received:
          // The answer holds the same two paths even when it comes after the drag has ended; there
          // the step must stay empty.
          step = drag.received({"/a.ged", "/b c.ged"});
          break;
        case Seen::Left:
          step = drag.left();
          break;
        case Seen::Dropped:
          step = drag.dropped();
          break;
        case Seen::Settle:
          step = drag.settle();
          break;
      }
      EXPECT_EQ(step.events, expected.events);
      EXPECT_EQ(step.fetch, expected.fetch);
      EXPECT_EQ(step.finish, expected.finish);
      EXPECT_EQ(step.accepted, expected.accepted);
    }
  }
}

TEST(DragDrop, ADropWithoutReadablePathsIsRefused) {
  FileDrag drag;
  // The first motion starts the drag; without it the answer below would belong to no drag.
  drag.motion();
  EXPECT_EQ(drag.received({}).events, (std::vector<PageEvent>{{ENTER_EVENT, R"({"paths":[]})"}}));
  auto step = drag.dropped();
  EXPECT_EQ(step.events, (std::vector<PageEvent>{{DROP_EVENT, R"({"paths":[]})"}}));
  // With an empty list the page still gets its enter and drop events. The source is told that the
  // drag is over, but not that the files were taken.
  EXPECT_TRUE(step.finish);
  EXPECT_FALSE(step.accepted);
}

}  // namespace
