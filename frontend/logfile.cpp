#include "frontend/logfile.h"

#include <cstdarg>

FILE *logFile = nullptr;

void logOpen() {
  logFile = std::fopen("logfile.txt", "wt");
  if (logFile == nullptr) std::printf("logfile.txt nao pode ser aberto\n");
}

void logWrite(const char *format, ...) {
  if (logFile == nullptr) return;
  va_list values;
  va_start(values, format);
  std::vfprintf(logFile, format, values);
  va_end(values);
  // Out at once: someone may follow the log, and a run that is killed
  // keeps every entry made so far.
  std::fflush(logFile);
}

void logClose() {
  if (logFile == nullptr) return;
  std::fclose(logFile);
  logFile = nullptr;
}
