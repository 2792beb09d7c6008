// The log file "logfile.txt": loads, quantizations and measurements, in the
// order the user made them, each entry one formatted write, flushed at once:
// the file holds every entry made so far, also while the program runs.
//
// When the file cannot be opened the program runs without a log: writes
// and the close are then skipped.
#ifndef FRONTEND_LOGFILE_H
#define FRONTEND_LOGFILE_H

#include <cstdio>

extern FILE *logFile;  // null when there is no log

// Creates or empties "logfile.txt" in the working directory; when it cannot,
// prints "logfile.txt nao pode ser aberto\n" on standard output.
void logOpen();

void logWrite(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Closes the log; later writes are skipped.
void logClose();

#endif
