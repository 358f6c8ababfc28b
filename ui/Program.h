#pragma once

#include <string>

namespace telvoro {

class Application;

// The program's run on an application object that exists: creates the main window Form1,
// which loads the catalogues from `catalogueDirectory` (ending in its separator) and makes the
// About box AboutBox at its first opening; shows Form1 and runs the main loop until it takes
// an ending request; destroys both windows, dropping any connection under way. A missing catalogue
// file ends the run as soon as the loop starts, before any user input. Returns the exit
// code, 0.
int runProgram(Application& app, const std::string& catalogueDirectory);

} // namespace telvoro
