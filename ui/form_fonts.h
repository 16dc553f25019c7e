#pragma once
// The forms are laid out for the Windows desktop: its 9-point default font
// and the CJK fonts "微软雅黑" and "黑体". Debian ships neither font; this
// makes Qt draw both with the installed WenQuanYi Micro Hei and makes 9-point
// "微软雅黑" the application's default, so that texts fit their fixed
// geometries whatever the desktop's default size. Call once, after the
// application object exists and before any form is built.

#include <thread>

void use_form_fonts();

// Loads, on a thread of its own, what the first form's texts wait for, while
// the first forms are built: Qt's font database, with fontconfig under it,
// and the fallback lists of the form fonts. Both are kept process-wide, so
// the GUI thread finds them ready; where it asks first, it waits on Qt's
// lock, and nothing is drawn differently. Only Qt loads fontconfig: loaded
// beside the application object's making, it slowed that more than it saved.
// GUI thread only; failures are those of the font libraries, which leave the
// GUI thread to do the work.
class form_fonts_preload {
public:
    form_fonts_preload() = default;
    // Waits for the thread, as finish does.
    ~form_fonts_preload();
    form_fonts_preload(const form_fonts_preload&) = delete;
    form_fonts_preload& operator=(const form_fonts_preload&) = delete;

    // The application object exists and use_form_fonts has run: starts the
    // thread (once).
    void application_ready();
    // Waits for the thread, when it was started. Call before the application
    // object goes.
    void finish();

private:
    std::thread thread_;
};
