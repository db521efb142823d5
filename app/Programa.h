#pragma once
// The program's start-up, from the launcher's command line to the end of the
// main loop: the splash while the data module connects and the main window is
// built, then the login, then the main loop. Started without the launcher's
// switch "//RIDAZE" as its first argument, the program ends at once and shows
// nothing. Nothing here catches an error: a database that cannot be reached
// ends the start-up with the error passing to the caller.

#include <string>
#include <vector>

class TQtApplication;

// Arguments are the command line's arguments after the program's name.
void ExecutaPrograma(TQtApplication& Application, const std::vector<std::string>& Arguments);
