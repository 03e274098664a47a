#include "desktop/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace desktop {

namespace {

// The face fontconfig substitutes for wanted (its metric aliases first, then its generic family
// of the hint's kind); Qt's own generic family when nothing installed answers.
QString MatchFamily(const char* wanted, QFont::StyleHint hint, const char* generic) {
  QFont probe(QString::fromLatin1(wanted));
  probe.setStyleHint(hint);
  const QString matched = QFontInfo(probe).family();
  if (!matched.isEmpty() && QFontDatabase::hasFamily(matched)) return matched;
  return QString::fromLatin1(generic);
}

QFont Bold(const QString& family, QFont::StyleHint hint, int pixelSize) {
  QFont font(family);
  font.setStyleHint(hint);
  font.setBold(true);
  font.setPixelSize(pixelSize > 0 ? pixelSize : 1);
  return font;
}

}  // namespace

QString SansFamily() {
  static const QString family = MatchFamily("MS Sans Serif", QFont::SansSerif, "Sans Serif");
  return family;
}

QString SerifFamily() {
  static const QString family = MatchFamily("Times New Roman", QFont::Serif, "Serif");
  return family;
}

QFont BoldSans(int pixelSize) {
  return Bold(SansFamily(), QFont::SansSerif, pixelSize);
}

QFont BoldSerif(int pixelSize) {
  return Bold(SerifFamily(), QFont::Serif, pixelSize);
}

}  // namespace desktop
