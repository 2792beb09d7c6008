// Actions are found by name at every event, and their results steer the
// main loop.
#include "toolkit_fixture.h"

// These are shared by the callbacks and outlive each test, so SetUp resets them before every test.
static int calls = 0;
static Ihandle *calledWith = nullptr;
static int countCall(Ihandle *element) {
  ++calls;
  calledWith = element;
  return IUP_DEFAULT;
}
// It adds 100, so the tally shows which function answered: countCall gives 1, and a later
// countOther press makes it 101.
static int countOther(Ihandle *) {
  calls += 100;
  return IUP_DEFAULT;
}
// It returns IUP_CLOSE, which the main-loop tests expect to end IupMainLoop.
static int closeLoop(Ihandle *) { return IUP_CLOSE; }

class ActionTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    calls = 0;
    calledWith = nullptr;
  }
  // The NULL ends the box's list, so a nullptr second gives a box holding only the first button.
  // The toolkit settles before anything is pressed.
  Ihandle *showButtons(Ihandle *first, Ihandle *second = nullptr) {
    Ihandle *dialog = IupDialog(IupHbox(first, second, NULL));
    IupShowXY(dialog, -2, -2);
    iupTestSettle();
    return dialog;
  }
};

// The button names "later_cb" before any function is registered under that name. Each press looks
// the name up again, so registering, replacing or removing the function changes what the next
// press calls.
TEST_F(ActionTest, NameRegisteredAfterTheElementIsFoundAtTheEvent) {
  Ihandle *button = IupButton("Press", "later_cb");
  showButtons(button);
  ASSERT_EQ(iupTestPress("Press"), 1);
  EXPECT_EQ(calls, 0) << "no function under the name: nothing is called";

  // The test expects IupSetFunction to return the function it replaces, which is null on the first
  // registration.
  EXPECT_EQ(IupSetFunction("later_cb", countCall), nullptr);
  iupTestPress("Press");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(calledWith, button);

  EXPECT_EQ(IupSetFunction("later_cb", countOther), countCall);
  iupTestPress("Press");
  EXPECT_EQ(calls, 101) << "the name is looked up again at every event";

  // With the function removed, the press calls nothing, and the tally stays at 101.
  EXPECT_EQ(IupSetFunction("later_cb", Icallback{nullptr}), countOther);
  iupTestPress("Press");
  EXPECT_EQ(calls, 101);
}

// Buttons are numbered in box order from 0, and an index past the last one gives nullptr. Pressing
// index 1 runs only the second button's action.
TEST_F(ActionTest, ButtonsWithTheSameTitleAreTheirOwn) {
  Ihandle *first = IupButton("Load", "first_cb");
  Ihandle *second = IupButton("Load", "second_cb");
  showButtons(first, second);
  IupSetFunction("second_cb", countCall);
  EXPECT_EQ(iupTestButton("Load", 0), first);
  EXPECT_EQ(iupTestButton("Load", 1), second);
  EXPECT_EQ(iupTestButton("Load", 2), nullptr);
  iupTestPress("Load", 1);
  EXPECT_EQ(calledWith, second);
}

// Stay counts one call and Close returns IUP_CLOSE. iupTestRunMainLoop returns false only when its
// watchdog had to stop the loop. Afterwards no dialog is shown, and the placement query for the
// hidden window fails.
TEST_F(ActionTest, MainLoopEndsWhenAnActionReturnsClose) {
  IupSetFunction("close_cb", closeLoop);
  Ihandle *dialog = showButtons(IupButton("Close", "close_cb"), IupButton("Stay", "stay_cb"));
  IupSetFunction("stay_cb", countCall);
  const bool ended = iupTestRunMainLoop([] {
    iupTestPress("Stay");
    iupTestPress("Close");
  });
  EXPECT_TRUE(ended) << "the loop had to be stopped by the watchdog";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(iupTestDialog(), nullptr) << "the window is hidden";
  int x = 0;
  int y = 0;
  bool placed = false;
  EXPECT_FALSE(iupTestWindowPlacement(dialog, &x, &y, &placed));
}

// Closing through the frame ends the loop without calling any action.
TEST_F(ActionTest, MainLoopEndsWhenTheWindowIsClosedThroughItsFrame) {
  Ihandle *dialog = showButtons(IupButton("Stay", "stay_cb"));
  IupSetFunction("stay_cb", countCall);
  const bool ended = iupTestRunMainLoop([dialog] { iupTestCloseThroughFrame(dialog); });
  EXPECT_TRUE(ended);
  EXPECT_EQ(iupTestDialog(), nullptr);
  EXPECT_EQ(calls, 0);
}

// The loop must not end while a second window is still shown; stillRunning records that from
// inside the loop.
TEST_F(ActionTest, MainLoopGoesOnWhileAnotherWindowIsShown) {
  Ihandle *first = showButtons(IupButton("A", nullptr));
  Ihandle *second = showButtons(IupButton("B", nullptr));
  bool stillRunning = false;
  const bool ended = iupTestRunMainLoop([&] {
    iupTestCloseThroughFrame(first);
    // Still inside the loop: it has not ended with one window left.
    stillRunning = iupTestDialog() == second;
    iupTestCloseThroughFrame(second);
  });
  EXPECT_TRUE(ended);
  EXPECT_TRUE(stillRunning);
}

// The dialog is created but never shown, so the loop has nothing to wait for.
TEST_F(ActionTest, MainLoopReturnsAtOnceWithoutAShownWindow) {
  IupDialog(IupButton("never shown", nullptr));
  EXPECT_EQ(IupMainLoop(), IUP_NOERROR);
}
