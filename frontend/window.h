// Lumivex's start-up: the one window with its two views and eight buttons.
#ifndef FRONTEND_WINDOW_H
#define FRONTEND_WINDOW_H

// Builds and shows the window at the screen's top-left corner, binds the
// views, registers the callbacks and opens the log. Always returns 1.
int createWindow();

#endif
