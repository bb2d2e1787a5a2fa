#pragma once

// SIGTERM, SIGINT and SIGHUP end the program as closing its main window does: a run in progress
// finishes the file in hand and stops as after Stop, the settings are saved and the program exits
// normally. The handler itself only writes a byte to a pipe; the window's thread, which watches
// the pipe, does the rest. From then on no message waits for a user (see SetMessagesUnattended):
// an open dialog is closed with its cancelling answer, and later messages go to standard error.
// Needs the application object.
void InstallEndSignals();

// Puts back the signals' default handling and lets messages wait for a user again.
void RemoveEndSignals();
