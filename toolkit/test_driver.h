// A driver for tests of programs built on the toolkit: it presses buttons by
// title, answers the file dialogs and closes the message boxes that come up,
// closes windows through their frame and reads back what a canvas shows.
// Linked only into test programs (target toolkit_test_driver).
//
// Dialogs are answered from inside the modal loop that runs them, so a test
// arms the answer first and then presses the button that opens the dialog.
// A file dialog without an armed answer is cancelled, a message box is
// always closed with its OK button and a question box (IupAlarm) without an
// armed answer is closed through its frame, so that IupAlarm gives 0: no
// test waits on a dialog, nor takes a button's way that it did not ask for.
#ifndef TOOLKIT_TEST_DRIVER_H
#define TOOLKIT_TEST_DRIVER_H

#include <functional>
#include <string>
#include <vector>

#include "toolkit/iup.h"

// Starts watching for dialogs, forgetting what was seen and armed before;
// call after IupOpen.
void iupTestStart();

// Dispatches events until nothing has happened for a while: layouts done,
// paints shown, dialogs answered.
void iupTestSettle();

// The first shown dialog, or null.
Ihandle *iupTestDialog();

// The nth (from 0) button of that title, or canvas, of the shown dialogs, in
// the order the boxes hold them; null when there is none.
Ihandle *iupTestButton(const char *title, int nth = 0);
Ihandle *iupTestCanvas(int nth);

// Clicks the button as a user would (its action runs now, and the dialogs it
// opens are answered) and settles; 0 when there is no such button.
int iupTestPress(const char *title, int nth = 0);

// The answer to the next file dialog: the path to choose, or null to cancel.
// Answers queue up in order.
void iupTestAnswerFileDialog(const char *path);

// The button (1 to 3, or 0: close it without one) for the next question
// box. Answers queue up in order.
void iupTestAnswerAlarm(int button);

struct IupTestFileDialog {
  std::string title;
  std::string action;  // "open", "save" or "folder"
  std::string filterName;
  std::vector<std::string> filterPatterns;
  bool modal = false;
  bool chosen = false;  // false: cancelled (also when the path could not be chosen)
};

struct IupTestMessage {
  std::string title;
  std::string text;
  bool modal = false;
};

struct IupTestAlarm {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;  // the labels shown, left to right
  bool modal = false;
  int answer = 0;  // the button the driver pressed, 0 for none
};

// Every file dialog, message box and question box seen since the last
// iupTestStart, oldest first.
std::vector<IupTestFileDialog> iupTestFileDialogs();
std::vector<IupTestMessage> iupTestMessages();
std::vector<IupTestAlarm> iupTestAlarms();

// Sends the dialog's window the close request of a window manager's close
// button (WM_DELETE_WINDOW) and settles; 0 when it is not shown.
int iupTestCloseThroughFrame(Ihandle *dialog);

// Runs steps from inside IupMainLoop and returns when the loop has ended;
// false when the loop had to be ended after timeoutMs by hiding every window.
bool iupTestRunMainLoop(const std::function<void()> &steps, int timeoutMs = 20000);

// What the canvas shows on the screen now: its size and its pixels as RGB
// bytes, top row first. Empty when it is not shown.
struct IupTestPixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};
IupTestPixels iupTestCanvasPixels(Ihandle *canvas);

// The dialog window's position on the screen, and whether the program asked
// for that position (the window manager hint); false when it is not shown.
bool iupTestWindowPlacement(Ihandle *dialog, int *x, int *y, bool *programPlaced);

#endif
