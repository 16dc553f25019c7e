// Compiled into every test binary. Under AddressSanitizer these are not
// leaks of the code under test: fontconfig keeps what it loads for the rest
// of the process without a reference LeakSanitizer can see, and Qt's
// offscreen platform plugin does not free its screen when the application
// object is destroyed, its Wayland plugin leaves the client library's
// proxies, and resources registered at load time stay registered.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:libwayland-client.so\n"
           "leak:qRegisterResourceData\n";
}
#endif
