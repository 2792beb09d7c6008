/*
 * Checks the attribute store: IupSetAttribute keeps the caller's own pointer, IupStoreAttribute
 * keeps a private copy that later edits of the source cannot reach, and a null value, an unknown
 * name or a null element reads back as null.
 */
#include <cstring>
#include <string>

#include "toolkit_fixture.h"

using AttributeTest = ToolkitTest;

TEST_F(AttributeTest, SetKeepsThePointerStoreKeepsACopy) {
  Ihandle *button = IupButton("b", nullptr);
  static int record = 0;
  // The value is an address, not text, so the check is pointer equality with what was set.
  IupSetAttribute(button, "gc", reinterpret_cast<const char *>(&record));
  EXPECT_EQ(IupGetAttribute(button, "gc"), reinterpret_cast<char *>(&record));

  char text[] = "640x480";
  IupStoreAttribute(button, "SIZE", text);
  // Overwriting the source after the store shows that the attribute does not point into text.
  std::strcpy(text, "1x1");
  ASSERT_NE(IupGetAttribute(button, "SIZE"), nullptr);
  EXPECT_NE(IupGetAttribute(button, "SIZE"), text);
  EXPECT_STREQ(IupGetAttribute(button, "SIZE"), "640x480");

  // Storing its own value again must not read freed text.
  IupStoreAttribute(button, "SIZE", IupGetAttribute(button, "SIZE"));
  EXPECT_STREQ(IupGetAttribute(button, "SIZE"), "640x480");
}

TEST_F(AttributeTest, NullClearsAndUnknownNamesAreNull) {
  Ihandle *canvas = IupCanvas("paint");
  IupStoreAttribute(canvas, "X", "1");
  // A null value erases the entry, so the copy stored just before it is gone rather than kept.
  IupSetAttribute(canvas, "X", nullptr);
  EXPECT_EQ(IupGetAttribute(canvas, "X"), nullptr);
  EXPECT_EQ(IupGetAttribute(canvas, "never set"), nullptr);
  EXPECT_EQ(IupGetAttribute(nullptr, "X"), nullptr);
}

TEST_F(AttributeTest, ButtonTitleAndActionReadBack) {
  Ihandle *button = IupButton("Unif YCbCr", "quant_cb");
  EXPECT_STREQ(IupGetAttribute(button, "TITLE"), "Unif YCbCr");
  EXPECT_STREQ(IupGetAttribute(button, "ACTION"), "quant_cb");
  IupSetAttribute(button, "TITLE", "Other");
  EXPECT_STREQ(IupGetAttribute(button, "TITLE"), "Other");
}
