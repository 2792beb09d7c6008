// The question box: which number each answer gives, what the box shows, and
// that the driver keeps it apart from the message box.
#include "toolkit_fixture.h"

// Every alarm test starts with a shown, settled dialog holding a canvas.
class AlarmTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    IupShowXY(IupDialog(IupCanvas(nullptr)), -2, -2);
    iupTestSettle();
  }
};

// A null button3 asks for a box with two buttons. Answers are numbered 1 to 3, and 0 stands for a
// box closed without a button.
struct AlarmCase {
  const char *name;
  const char *button3;
  int armed;     // what the test arms; -1: nothing
  int expected;  // IupAlarm's result, and the button the driver pressed
};

class AlarmAnswerTest : public AlarmTest, public ::testing::WithParamInterface<AlarmCase> {};

// Arming queues an answer for the driver to give. iupTestAlarms records each box shown and the
// answer it got.
TEST_P(AlarmAnswerTest, GivesTheNumberOfThePressedButton) {
  const AlarmCase &c = GetParam();
  if (c.armed >= 0) iupTestAnswerAlarm(c.armed);
  EXPECT_EQ(IupAlarm("Question", "Go on?", "Yes", "No", c.button3), c.expected);
  const auto seen = iupTestAlarms();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].answer, c.expected);
}

// Three cases give 0: closing without a button, a box with nothing armed, and an armed 3 when
// there is no third button.
INSTANTIATE_TEST_SUITE_P(
    Answers, AlarmAnswerTest,
    ::testing::Values(AlarmCase{"first", nullptr, 1, 1}, AlarmCase{"second", nullptr, 2, 2},
                      AlarmCase{"third", "Maybe", 3, 3},
                      AlarmCase{"closedWithoutAButton", "Maybe", 0, 0},
                      AlarmCase{"unansweredIsClosed", "Maybe", -1, 0},
                      AlarmCase{"missingThirdButtonIsClosed", nullptr, 3, 0}),
    [](const ::testing::TestParamInfo<AlarmCase> &info) { return std::string(info.param.name); });

TEST_F(AlarmTest, ShowsTitleTextAndButtonsInOrderModally) {
  iupTestAnswerAlarm(2);
  IupAlarm("Assertion failed", "two\nlines", "End program", "Continue", nullptr);
  const auto seen = iupTestAlarms();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Assertion failed");
  EXPECT_EQ(seen[0].text, "two\nlines");
  EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"End program", "Continue"}));
  EXPECT_TRUE(seen[0].modal);
  EXPECT_TRUE(iupTestMessages().empty()) << "a question box is not a message box";
}

// The missing middle button is not shown, but "Three" still answers 3 and is not renumbered to 2.
TEST_F(AlarmTest, AMissingMiddleButtonKeepsTheOthersNumbers) {
  iupTestAnswerAlarm(3);
  EXPECT_EQ(IupAlarm("Q", "?", "One", nullptr, "Three"), 3);
  ASSERT_EQ(iupTestAlarms().size(), 1u);
  EXPECT_EQ(iupTestAlarms()[0].buttons, (std::vector<std::string>{"One", "Three"}));
}

// Armed answers are used in the order they were armed. The third box finds the queue empty,
// returns 0, and is still recorded, which makes three boxes.
TEST_F(AlarmTest, AnswersQueueUpInOrder) {
  iupTestAnswerAlarm(2);
  iupTestAnswerAlarm(1);
  EXPECT_EQ(IupAlarm("Q", "first", "A", "B", nullptr), 2);
  EXPECT_EQ(IupAlarm("Q", "second", "A", "B", nullptr), 1);
  EXPECT_EQ(IupAlarm("Q", "third", "A", "B", nullptr), 0);
  ASSERT_EQ(iupTestAlarms().size(), 3u);
  EXPECT_EQ(iupTestAlarms()[1].text, "second");
}

// A box without a first button shows nothing and returns 0.
TEST_F(AlarmTest, WithoutAFirstButtonNothingIsShown) {
  iupTestAnswerAlarm(2);
  EXPECT_EQ(IupAlarm("Q", "?", nullptr, "B", nullptr), 0);
  EXPECT_TRUE(iupTestAlarms().empty());
}

// The message box does not use up the armed answer, so the next question still gets 1.
TEST_F(AlarmTest, AMessageBoxIsNotTakenForAQuestion) {
  iupTestAnswerAlarm(1);
  IupMessage("Note", "text");
  EXPECT_TRUE(iupTestAlarms().empty());
  ASSERT_EQ(iupTestMessages().size(), 1u);
  EXPECT_EQ(IupAlarm("Q", "?", "A", "B", nullptr), 1) << "the armed answer waited for a question";
}
