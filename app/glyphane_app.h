#pragma once

// The application: starts Qt, shows the main window modally and ends when the
// window has closed. The command line is not read, and nothing is stored anywhere.
// Returns the process's exit status.
int RunApplication(int argc, char** argv);
