// The pictures of the seven make buttons, drawn in code: what each format looks like, in an
// enabled and a greyed state.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace ui {

// BtnUnknown, BtnMono, btn16, btn256, BtnHC, btntc, btntc32 (0..6).
QPixmap MakeButtonPixmap(int index, int size = 24);
// Both states: the picture for Normal, a greyed copy for Disabled.
QIcon MakeButtonIcon(int index);

}  // namespace ui
