// The hash table's assertion report as a question box.
#include "frontend/hash_report.h"

#include <cstdio>
#include <cstdlib>

#include "quantize/hash.h"
#include "toolkit/iup.h"

static constexpr int kEndProgramButton = 1;

static bool askAfterAssertion(const char *expression, const char *source, int line) {
  // The source and line first: they name the check; the expression says
  // what it found wrong.
  char text[512];
  std::snprintf(text, sizeof text, "%s:%d\n%s", source, line, expression);
  if (IupAlarm("Assertion failed", text, "End program", "Continue", nullptr) ==
      kEndProgramButton) {
    std::exit(1);
  }
  return true;
}

void installHashReport() { hashSetAssertHandler(askAfterAssertion); }
