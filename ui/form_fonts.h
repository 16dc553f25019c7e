#pragma once
// The forms are laid out for the Windows desktop: its 9-point default font
// and the CJK fonts "微软雅黑" and "黑体". Debian ships neither font; this
// makes Qt draw both with the installed WenQuanYi Micro Hei and makes 9-point
// "微软雅黑" the application's default, so that texts fit their fixed
// geometries whatever the desktop's default size. Call once, after the
// application object exists and before any form is built.

#include "tarn/processor.h"

#include <condition_variable>
#include <functional>
#include <mutex>

void use_form_fonts();

// Loads, on a thread of its own on another processor, what the first
// window waits for: the code of the libraries that build and draw it, then
// fontconfig's configuration and font caches while the application object
// is made, then Qt's font database and the fallback lists of the form
// fonts while the first forms are built. All are kept process-wide, so the
// GUI thread finds them ready; where it asks Qt first, it waits on Qt's
// lock, and nothing is drawn differently. Other start-up work that needs
// neither the GUI thread nor the application object may run on the thread
// in between. GUI thread only; failures are those of the system and the
// font libraries, which leave the GUI thread to do the work.
class form_fonts_preload {
public:
    // Starts the thread. `meanwhile`, if set, runs on it once fontconfig is
    // loaded, whatever happens to the application: whoever waits for its
    // end finds fontconfig loaded. Construct before the application object.
    explicit form_fonts_preload(std::function<void()> meanwhile = nullptr);
    // Waits for the thread, as finish does.
    ~form_fonts_preload();
    form_fonts_preload(const form_fonts_preload&) = delete;
    form_fonts_preload& operator=(const form_fonts_preload&) = delete;

    // The application object exists and use_form_fonts has run: the thread
    // may go on to Qt's side. Never waits.
    void application_ready();
    // Waits for the thread; without application_ready, it ends after
    // fontconfig and `meanwhile`. Call before the application object goes.
    void finish();

private:
    enum class stage { waiting, ready, dropped };

    void run(const std::function<void()>& meanwhile);

    std::mutex mutex_;
    std::condition_variable changed_;
    stage stage_ = stage::waiting;
    // Last: it starts once everything it uses exists.
    tarn::thread_elsewhere thread_;
};
