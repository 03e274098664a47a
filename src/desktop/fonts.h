// The program's two type faces: the installed faces closest to a bold sans (for "MS Sans Serif"
// and "System") and a bold serif (for "Times New Roman"), at sizes in logical pixels.
#pragma once

#include <QFont>
#include <QString>

namespace desktop {

QFont BoldSans(int pixelSize);
QFont BoldSerif(int pixelSize);

// The installed families the two stand on, as fontconfig matched them; chosen once per run.
QString SansFamily();
QString SerifFamily();

}  // namespace desktop
