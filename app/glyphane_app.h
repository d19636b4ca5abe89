#pragma once

// The application: starts Qt, shows the main window modally and ends when the
// window has closed. The command line is not read, and nothing is stored anywhere.
class CGlyphaneApp {
public:
    // Returns the process's exit status.
    int InitInstance(int argc, char** argv);
};

extern CGlyphaneApp theApp;
