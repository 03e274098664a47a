// The pictures of the window's three buttons, drawn in code so they scale with the screen.
#pragma once

#include <QIcon>

namespace reelpack {

QIcon RecompressGlyph();  // a film strip pressed between two arrows
QIcon NewAudioGlyph();    // a film strip with a note over it
QIcon AddAudioGlyph();    // a note with a plus
QIcon StopGlyph();        // a red cross, for the cancel button

}  // namespace reelpack
