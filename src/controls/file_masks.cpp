/*
 * Splits masks, matches names and orders them without any shared state. SplitMask prepares the
 * patterns that MatchesMask tries one by one until one fits, with WildcardMatch doing the work for
 * a single pattern. NameLess sorts through NaturalCompare and settles its ties by the exact
 * characters.
 */
#include "controls/file_masks.h"

#include <QChar>

namespace controls {

namespace {

bool SameLetter(QChar a, QChar b) {
  return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Wildcard match with backtracking to the last "*": linear for the masks users write.
bool WildcardMatch(const QString& name, const QString& pattern) {
  // starP is the last "*" met, -1 for none, and starN the place in name where its run ends. On a
  // mismatch the run grows by one character and matching resumes behind the star: "*ab" on "aab"
  // fails with an empty run, then fits with the run "a".
  qsizetype n = 0, p = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || SameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

bool IsDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// <0, 0, >0 by the list's order without the exact-character fallback.
int NaturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      qsizetype ei = i, ej = j;
      while (ei < a.size() && a[ei] == u'0') ++ei;  // leading zeros do not count
      while (ej < b.size() && b[ej] == u'0') ++ej;
      qsizetype di = ei, dj = ej;
      while (di < a.size() && IsDigit(a[di])) ++di;
      while (dj < b.size() && IsDigit(b[dj])) ++dj;
      // Without leading zeros the longer run is the larger number (2 before 10), so no conversion
      // is needed that a long run could overflow.
      if (di - ei != dj - ej) return di - ei < dj - ej ? -1 : 1;
      for (qsizetype k = 0; k < di - ei; ++k)
        if (a[ei + k] != b[ej + k]) return a[ei + k] < b[ej + k] ? -1 : 1;
      if (di - i != dj - j) return di - i < dj - j ? -1 : 1;  // fewer zeros first
      i = di;
      j = dj;
      continue;
    }
    const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

QStringList SplitMask(const QString& mask) {
  QStringList patterns;
  for (const QString& part : mask.split(u';')) {
    const QString p = part.trimmed();
    if (!p.isEmpty()) patterns << p;
  }
  return patterns;
}

bool MatchesMask(const QString& name, const QStringList& patterns) {
  for (const QString& p : patterns) {
    // As a plain wildcard "*.*" would demand a dot.
    if (p == u"*" || p == u"*.*") return true;
    if (WildcardMatch(name, p)) return true;
  }
  return false;
}

bool NameLess(const QString& a, const QString& b) {
  const int c = NaturalCompare(a, b);
  if (c != 0) return c < 0;
  // Keeps "A" and "a" distinct, so only identical names compare as equal.
  return a < b;
}

bool FolderHolds(const QString& folder, const QString& path) {
  if (folder == u"/") return path.startsWith(u'/');
  // The added "/" keeps "/a/bc" from counting as inside "/a/b".
  return path == folder || path.startsWith(folder + u'/');
}

}  // namespace controls
