#include "desktop/file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <vector>

namespace desktop {

namespace {

struct TFilterPair {
  QString description;
  QStringList masks;  // as the filter spells them
};

std::vector<TFilterPair> ParseFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  std::vector<TFilterPair> pairs;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    TFilterPair pair{parts[i].trimmed(), {}};
    for (const QString& mask : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      if (!mask.trimmed().isEmpty()) pair.masks << mask.trimmed();
    }
    if (pair.masks.isEmpty()) continue;
    if (pair.description.isEmpty()) pair.description = pair.masks.join(QLatin1Char(';'));
    pairs.push_back(pair);
  }
  return pairs;
}

// Characters that may stand in the patterns of a filter of Qt's besides letters and the two
// brackets (QFileDialog reads the patterns out of the last parentheses with this set).
bool PlainPatternChar(QChar c) {
  static const QString plain = QStringLiteral("0123456789_.,*?+#-@{}/!<>$%&=^~:");
  return plain.contains(c);
}

// Which pair a filter the dialog names is: with the details hidden it names a filter by its
// description (spaces simplified), otherwise by the whole text. -1 for none.
qsizetype PairIndex(const std::vector<TFilterPair>& pairs, const QStringList& qtFilters,
                    const QString& chosen) {
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].description.simplified() == chosen.simplified()) return static_cast<qsizetype>(i);
  }
  return qtFilters.indexOf(chosen);
}

bool HasWildcards(const QString& name) {
  return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// Where the dialog opens: the folder of a name that carries one, when it exists, else the
// starting folder when it exists. The name box gets the name's file part unless it is a mask
// such as "*.AVI", which is no name to save under.
void StartAt(QFileDialog& dialog, const platform::FileDialogRequest& request) {
  QString folder = QFile::decodeName(request.initialFolder.c_str());
  QString name = QFile::decodeName(request.fileName.c_str());
  if (name.contains(QLatin1Char('/'))) {
    const QFileInfo named(name);
    if (named.absoluteDir().exists()) folder = named.absolutePath();
    name = named.fileName();
  }
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
  if (!name.isEmpty() && !HasWildcards(name)) dialog.selectFile(name);
}

// Picking another filter in a save dialog gives a typed name with an extension the filter's
// first pattern's suffix. Ours are spelled as case-insensitive globs ("[bB][mM][pP]"), so the
// name gets the suffix as the filter spells it ("BMP") instead.
void KeepSuffixSpelling(QFileDialog& dialog, const std::vector<TFilterPair>& pairs,
                        const QStringList& qtFilters) {
  auto mend = [&dialog, pairs, qtFilters](const QString& chosen) {
    const qsizetype index = PairIndex(pairs, qtFilters, chosen);
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (index < 0 || !edit) return;
    const QString mask = pairs[static_cast<size_t>(index)].masks.first();
    const QString spelled = QFileInfo(mask).suffix();
    const QString glob = QFileInfo(CaseInsensitiveGlob(mask)).suffix();
    const QString text = edit->text();
    if (spelled.isEmpty() || HasWildcards(spelled) || glob == spelled) return;
    if (!text.endsWith(QLatin1Char('.') + glob)) return;
    edit->setText(text.left(text.size() - glob.size()) + spelled);
  };
  // Queued: the dialog renames after it announced the filter, or before; either way this runs
  // once the dialog is done.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, mend, Qt::QueuedConnection);
}

}  // namespace

QString CaseInsensitiveGlob(const QString& mask) {
  QString source = mask.trimmed();
  // A mask ending in "*.*" takes names without a dot as well.
  if (source.endsWith(QLatin1String("*.*"))) source.chop(2);
  QString glob;
  for (const QChar c : source) {
    const bool asciiLetter = c.unicode() < 128 && c.isLetter();
    if (asciiLetter) {
      glob += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
    } else if (c == QLatin1Char('[')) {
      glob += QLatin1String("[[]");
    } else if (c == QLatin1Char(']')) {
      glob += QLatin1String("[]]");
    } else if (PlainPatternChar(c)) {
      glob += c;
    } else {
      glob += QLatin1Char('?');
    }
  }
  return glob;
}

QStringList QtNameFilters(const std::string& filter) {
  QStringList filters;
  for (const TFilterPair& pair : ParseFilter(filter)) {
    QStringList globs;
    for (const QString& mask : pair.masks) globs << CaseInsensitiveGlob(mask);
    filters << pair.description + QLatin1String(" (") + globs.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

platform::FileDialogResult TQtFileDialogs::Run(const platform::FileDialogRequest& request) {
  using Kind = platform::FileDialogRequest::Kind;
  const bool save = request.kind == Kind::Save;
  QWidget* parent = owner_ ? owner_.data() : QApplication::activeWindow();
  QFileDialog dialog(parent, QString::fromStdString(request.title));
  // Qt's own dialog everywhere, so every desktop and the tests see the same one.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The box shows the descriptions as the program writes them, not the globs behind them.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(save && request.overwritePrompt));
  const std::vector<TFilterPair> pairs = ParseFilter(request.filter);
  const QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
  StartAt(dialog, request);
  if (save) KeepSuffixSpelling(dialog, pairs, filters);

  const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  lastFilterIndex_ = static_cast<int>(PairIndex(pairs, filters, dialog.selectedNameFilter())) + 1;
  if (!accepted) return {false, request.fileName};
  return {true, QFile::encodeName(dialog.selectedFiles().first()).toStdString()};
}

}  // namespace desktop
