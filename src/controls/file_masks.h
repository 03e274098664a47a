// File masks such as "*.BMP;*.TGA;*.JPG", the order of names in the file lists and paths
// inside folders. Plain functions without widgets, so the file list's worker thread can use them.
#pragma once

#include <QString>
#include <QStringList>

namespace controls {

// The patterns of a mask separated by ";" (blanks around them dropped, empty ones left out).
QStringList SplitMask(const QString& mask);

// True when name matches one of the patterns, without regard to case (Linux names keep their
// case, so "*.BMP" must list clip.bmp). "*" stands for any run of characters, "?" for one.
// "*.*" and "*" match every name, also one without a dot, as users of such masks expect.
// No patterns at all match nothing.
bool MatchesMask(const QString& name, const QStringList& patterns);

// The order of the file list: case-insensitive, with runs of digits compared by their value
// (frame2 before frame10); names equal by that order fall back to their exact characters.
bool NameLess(const QString& a, const QString& b);

// True when path is folder or lies inside it (both absolute and clean).
bool FolderHolds(const QString& folder, const QString& path);

}  // namespace controls
