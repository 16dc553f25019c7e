#pragma once
// The program's start-up and shutdown: data root, registry database, site
// registry with its monitor, the main window and the event loop. Running
// sites are left running when the program ends. An installed program serves
// its own download tree meanwhile (app/local_download_server.h).

// Builds the application from the command line (which the program does not
// read itself), then runs run_manager(). The exit code of the program.
int run_manager(int& argc, char** argv);

// Everything after the application object exists, up to destroying the main
// window: 0 after the event loop ended, -1 when data.db cannot be opened, -2
// when the site registry cannot be loaded (each after its message box was
// closed). 0 at once, without showing a window or starting a monitor, when
// another manager holds the data root and answers the request to raise its
// window; one that does not answer (it is closing, or shows a start-up
// failure) is waited for up to 10 s: when its lock comes free the start goes
// on, else -3 after a box that says so. GUI thread, with the application
// object made.
int run_manager();
