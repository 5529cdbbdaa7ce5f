// Tongyin — the window's fonts. The window asks for Windows faces; on Linux the families behind
// them make sure that Chinese characters and IPA (with its combining marks) always render.
#pragma once

#include <QFont>
#include <QStringList>

namespace tongyin::ui {

// "宋体" first; an IPA face before the CJK faces, so that a base letter and its combining mark
// (m̩, ŋ̩) or modifier letters (kʷʰ) come from one font and sit together.
QStringList contentFamilies();

// Grid cells and text boxes: "宋体" 16 pixels.
QFont contentFont();
// The window's default font and the grids' title rows: Tahoma 11 pixels.
QFont windowFont();
// The font dialog's first font: Tahoma, height 11 pixels.
QFont fontDialogStart();
// The about tab's texts.
QFont aboutTitleFont();
QFont aboutLinkFont();
// The line that says where the built-in database lies.
QFont aboutDataFont();

// The font with its face replaced by family (fallbacks kept behind it); size and style stay.
QFont withFamily(const QFont &font, const QString &family);

}  // namespace tongyin::ui
