#pragma once
// The forms are laid out for the Windows desktop: its 9-point default font
// and the CJK fonts "微软雅黑" and "黑体". Debian ships neither font; this
// makes Qt draw both with the installed WenQuanYi Micro Hei and makes 9-point
// "微软雅黑" the application's default, so that texts fit their fixed
// geometries whatever the desktop's default size. GUI thread; call once,
// after the application object exists and before any form is built.

void use_form_fonts();
