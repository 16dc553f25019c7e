#pragma once
// The colours of the forms, shared by every image so they sit together.

#include <QColor>

namespace imagegen::palette {

inline const QColor accent{0x25, 0x80, 0xF7};      // title bars, switches, controls
inline const QColor accent_dark{0x1A, 0x6A, 0xD6}; // pressed accent
inline const QColor accent_soft{0xE3, 0xEE, 0xFE}; // hover wash behind accent ink
inline const QColor accent_soft_pressed{0xCC, 0xDF, 0xFD};
inline const QColor nav_blue{0x00, 0x76, 0xFF};    // selected navigation entry
inline const QColor nav_grey{0x69, 0x70, 0x86};    // navigation entry, plain ink
inline const QColor nav_back{0xF1, 0xEF, 0xF8};    // navigation column
inline const QColor text_button{0x12, 0x96, 0xDB}; // borderless text buttons
inline const QColor logo_text{0x14, 0x7A, 0xFF};
inline const QColor success{0x19, 0xBE, 0x6B};
inline const QColor error{0xED, 0x40, 0x14};
inline const QColor error_dark{0xC2, 0x31, 0x0C};
inline const QColor warning{0xFF, 0x99, 0x00};
inline const QColor lua{0x00, 0x00, 0x80};        // the script language's own navy
inline const QColor line_light{0xC0, 0xC4, 0xCC}; // borders, idle scroll arrows
inline const QColor track_off{0xDC, 0xDF, 0xE6};  // switch track when off
inline const QColor white{0xFF, 0xFF, 0xFF};

} // namespace imagegen::palette
