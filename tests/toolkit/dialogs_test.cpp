// The file dialog and the message box, answered through the test driver.
#include <fstream>
#include <string>

#include <unistd.h>

#include "toolkit_fixture.h"

class DialogTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    // mkdtemp replaces the six X's in place and returns null on failure, so each test gets its own
    // empty folder.
    char pattern[] = "/tmp/toolkit-dialog.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    // A shown dialog gives the popups a window to be modal over.
    main = IupDialog(IupCanvas(nullptr));
    IupShowXY(main, -2, -2);
    iupTestSettle();
  }
  void TearDown() override {
    ToolkitTest::TearDown();
    // The fixture's IupClose runs first, then the folder and every file made in it are removed.
    std::system(("rm -rf '" + folder + "'").c_str());
  }
  std::string makeFile(const std::string &name) {
    const std::string path = folder + "/" + name;
    // The temporary stream is flushed and closed at the end of the statement, so the file exists
    // on return.
    std::ofstream(path) << "x";
    return path;
  }
  Ihandle *openDialog() {
    Ihandle *dialog = IupFileDlg();
    IupSetAttribute(dialog, "DIALOGTYPE", "OPEN");
    // The trailing space checks that the title reaches the driver unchanged.
    IupSetAttribute(dialog, "TITLE", "Pick one ");
    IupSetAttribute(dialog, "FILTER", "*.ppm");
    IupSetAttribute(dialog, "FILTERINFO", "PPM files");
    return dialog;
  }
  std::string folder;
  Ihandle *main = nullptr;
};

TEST_F(DialogTest, FileDialogShowsItsAttributesAndGivesTheChosenPath) {
  const std::string path = makeFile("chosen.ppm");
  makeFile("other.ppm");
  Ihandle *dialog = openDialog();
  // The answer is queued before IupPopup, which blocks while the dialog is modal; the driver then
  // gives this path as the choice.
  iupTestAnswerFileDialog(path.c_str());
  ASSERT_EQ(IupPopup(dialog, -1, -1), IUP_NOERROR);
  ASSERT_NE(IupGetAttribute(dialog, "VALUE"), nullptr);
  EXPECT_EQ(std::string(IupGetAttribute(dialog, "VALUE")), path);

  // The driver records each file dialog it saw, with the attributes it was shown with.
  const auto seen = iupTestFileDialogs();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].title, "Pick one ");
  EXPECT_EQ(seen[0].action, "open");
  EXPECT_EQ(seen[0].filterName, "PPM files");
  EXPECT_EQ(seen[0].filterPatterns, std::vector<std::string>{"*.ppm"});
  EXPECT_TRUE(seen[0].modal);
  EXPECT_TRUE(seen[0].chosen);
}

TEST_F(DialogTest, CancelledFileDialogGivesNoValue) {
  const std::string path = makeFile("first.ppm");
  Ihandle *dialog = openDialog();
  iupTestAnswerFileDialog(path.c_str());
  IupPopup(dialog, -1, -1);
  ASSERT_NE(IupGetAttribute(dialog, "VALUE"), nullptr);
  // A null answer makes the driver cancel the next dialog.
  iupTestAnswerFileDialog(nullptr);
  IupPopup(dialog, -1, -1);
  EXPECT_EQ(IupGetAttribute(dialog, "VALUE"), nullptr) << "a cancel clears an earlier answer";
  ASSERT_EQ(iupTestFileDialogs().size(), 2u);
  EXPECT_FALSE(iupTestFileDialogs()[1].chosen);
}

TEST_F(DialogTest, SeveralPatternsAndNoFilterInfo) {
  Ihandle *dialog = IupFileDlg();
  IupSetAttribute(dialog, "FILTER", "*.ppm;*.pnm");
  IupPopup(dialog, -1, -1);  // unanswered: the driver cancels it
  const auto seen = iupTestFileDialogs();
  ASSERT_EQ(seen.size(), 1u);
  // Without FILTERINFO the filter's name is the FILTER text itself, and the pattern list is split
  // at the semicolon.
  EXPECT_EQ(seen[0].filterName, "*.ppm;*.pnm");
  EXPECT_EQ(seen[0].filterPatterns, (std::vector<std::string>{"*.ppm", "*.pnm"}));
  EXPECT_EQ(seen[0].action, "open") << "a file dialog opens files unless told otherwise";
  EXPECT_EQ(IupGetAttribute(dialog, "VALUE"), nullptr);
}

TEST_F(DialogTest, PopupRefusesWhatIsNotAFileDialog) {
  // main is a dialog but not a file dialog, so the popup fails and no file dialog is recorded.
  EXPECT_EQ(IupPopup(main, -1, -1), IUP_ERROR);
  EXPECT_TRUE(iupTestFileDialogs().empty());
}

TEST_F(DialogTest, MessageBoxIsModalWithTitleAndText) {
  IupMessage("Medida de Erro", "Error in YCrCb = 1.00,  Time = 0.00, Colors = 3 ");
  // An empty text still records a message.
  IupMessage("Second", "");
  const auto seen = iupTestMessages();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Medida de Erro");
  EXPECT_EQ(seen[0].text, "Error in YCrCb = 1.00,  Time = 0.00, Colors = 3 ");
  EXPECT_TRUE(seen[0].modal);
  EXPECT_EQ(seen[1].title, "Second");
}
