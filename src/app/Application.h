#pragma once

// Runs the program as the tray application until it is asked to quit (from its menu,
// or by SIGTERM/SIGINT, which end it as cleanly as Quit). Returns the exit status.
int runApplication(int argc, char** argv);
