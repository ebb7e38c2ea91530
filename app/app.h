// The application: start-up, the single-instance rule and the run of the main window.
#pragma once

#include <string>

class CVXNL48App {
  public:
    // Runs the program's one window to its end. A second copy of the same executable name
    // (for the same user on Linux, in the same session on Windows) raises the first copy's
    // window instead, shows nothing and ends.
    // Returns false in every case, as the program then ends.
    bool InitInstance();
};

// The executable's file name without its extension, letter case kept.
std::string executableName();
