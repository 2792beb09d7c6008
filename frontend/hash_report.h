// Lumivex's form of the hash table's assertion report: a question box over
// the window that names the failed check and lets the user end the program
// or go on. Needs the toolkit open (IupOpen) before a report comes.
#ifndef FRONTEND_HASH_REPORT_H
#define FRONTEND_HASH_REPORT_H

// Makes the question box the hash table's report. "End program" ends the
// program with status 1 (open streams, the log among them, are flushed);
// "Continue", or closing the box, lets the failed operation return 0.
void installHashReport();

#endif
