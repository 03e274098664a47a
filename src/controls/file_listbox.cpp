#include "controls/file_listbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "controls/file_masks.h"

namespace controls {

namespace {

// Rows added at once: the first batch small, so the list shows before the rest is added.
constexpr size_t kFirstBatch = 256;
constexpr size_t kBatch = 2048;

struct TFileEntry {
  QString name;      // for the eye and for FileName
  QByteArray bytes;  // the name as the file system holds it
};

// A name as a row shows it: control characters (a newline in a name) as their visible symbols,
// so every row stays one line high.
QString Shown(const QString& name) {
  QString shown = name;
  for (QChar& c : shown)
    if (c.unicode() < 0x20) c = QChar(0x2400 + c.unicode());
  return shown;
}

}  // namespace

// One reading of a folder. The worker fills entries and hands the listing to the list, which
// adds them from there; a newer listing, or the list's end, cancels it.
struct TFileListing {
  std::atomic<bool> cancelled{false};
  std::vector<TFileEntry> entries;
  size_t added = 0;
};

class TFileListModel : public QAbstractListModel {
 public:
  explicit TFileListModel(QObject* parent) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(entries_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= int(entries_.size())) return {};
    if (role == Qt::DisplayRole) return Shown(entries_[size_t(index.row())].name);
    return {};
  }

  void Clear() {
    beginResetModel();
    entries_.clear();
    endResetModel();
  }
  void Append(std::vector<TFileEntry>::const_iterator first,
              std::vector<TFileEntry>::const_iterator last) {
    if (first == last) return;
    const int row = int(entries_.size());
    beginInsertRows({}, row, row + int(last - first) - 1);
    entries_.insert(entries_.end(), first, last);
    endInsertRows();
  }
  const TFileEntry* At(int row) const {
    return row >= 0 && row < int(entries_.size()) ? &entries_[size_t(row)] : nullptr;
  }

 private:
  std::vector<TFileEntry> entries_;
};

namespace {

// The worker's part: the files (not folders) of the folder whose names match, in list order.
// Hidden files count as files. A folder that cannot be opened gives none.
std::vector<TFileEntry> ReadFolder(const QByteArray& folder, const QStringList& patterns,
                                   const std::atomic<bool>& cancelled) {
  std::vector<TFileEntry> entries;
  DIR* dir = opendir(folder.constData());
  if (!dir) return entries;
  while (const dirent* e = readdir(dir)) {
    if (cancelled.load(std::memory_order_relaxed)) break;
    const char* raw = e->d_name;
    if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0) continue;
    bool file = e->d_type == DT_REG;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st {};
      file = fstatat(dirfd(dir), raw, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (!file) continue;
    QByteArray bytes(raw);
    QString name = QFile::decodeName(bytes);
    if (!MatchesMask(name, patterns)) continue;
    entries.push_back({std::move(name), std::move(bytes)});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const TFileEntry& a, const TFileEntry& b) {
    if (NameLess(a.name, b.name)) return true;
    if (NameLess(b.name, a.name)) return false;
    return a.bytes < b.bytes;  // two names that decode alike
  });
  return entries;
}

}  // namespace

TMRFileListBox::TMRFileListBox(QWidget* parent)
    : QListView(parent), hooks_(new TControlHooks(this)), model_(new TFileListModel(this)) {
  setModel(model_);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);  // rows of one height: no measuring of thousands of names
  connect(this, &QAbstractItemView::clicked, this, [this] { emit Clicked(); });
}

TMRFileListBox::~TMRFileListBox() {
  if (listing_) listing_->cancelled = true;
}

void TMRFileListBox::SetDirectory(const QString& directory) {
  directory_ = directory.isEmpty() ? QString() : QDir::cleanPath(directory);
  Relist();
}

void TMRFileListBox::SetMask(const QString& mask) {
  mask_ = mask;
  Relist();
}

void TMRFileListBox::Relist() {
  if (listing_) listing_->cancelled = true;
  model_->Clear();
  auto listing = std::make_shared<TFileListing>();
  listing_ = listing;
  QByteArray folder = QFile::encodeName(directory_);
  std::thread([listing, folder = std::move(folder), patterns = SplitMask(mask_),
               box = QPointer<TMRFileListBox>(this)]() mutable {
    std::vector<TFileEntry> entries = folder.isEmpty()
                                          ? std::vector<TFileEntry>{}
                                          : ReadFolder(folder, patterns, listing->cancelled);
    QCoreApplication* app = QCoreApplication::instance();
    if (listing->cancelled || !app) return;  // no list, or no program, to take them any more
    listing->entries = std::move(entries);
    QMetaObject::invokeMethod(
        app,
        [listing, box = std::move(box)] {
          if (box) box->Receive(listing);
        },
        Qt::QueuedConnection);
  }).detach();
}

void TMRFileListBox::Receive(const std::shared_ptr<TFileListing>& listing) {
  if (listing != listing_) return;  // a newer listing took its place
  AddBatch();
}

void TMRFileListBox::AddBatch() {
  if (!listing_) return;
  TFileListing& l = *listing_;
  const size_t batch = l.added == 0 ? kFirstBatch : kBatch;
  const size_t end = std::min(l.entries.size(), l.added + batch);
  model_->Append(l.entries.cbegin() + ptrdiff_t(l.added), l.entries.cbegin() + ptrdiff_t(end));
  l.added = end;
  if (l.added < l.entries.size()) {
    // The rest after the event loop's next turn, so painting and input come in between.
    QTimer::singleShot(0, this, [this, listing = listing_] {
      if (listing == listing_) AddBatch();
    });
    return;
  }
  listing_.reset();
  emit Filled();
}

int TMRFileListBox::Count() const {
  return model_->rowCount();
}

QString TMRFileListBox::FileName(int index) const {
  const TFileEntry* e = model_->At(index);
  return e ? e->name : QString();
}

std::string TMRFileListBox::FullName(int index) const {
  const TFileEntry* e = model_->At(index);
  if (!e) return {};
  QByteArray full = QFile::encodeName(directory_);
  if (!full.endsWith('/')) full += '/';
  full += e->bytes;
  return full.toStdString();
}

bool TMRFileListBox::Selected(int index) const {
  const QModelIndex i = model_->index(index);
  return i.isValid() && selectionModel()->isSelected(i);
}

void TMRFileListBox::SetSelected(int index, bool selected) {
  const QModelIndex i = model_->index(index);
  if (!i.isValid()) return;
  if (!selected) {
    selectionModel()->select(i, QItemSelectionModel::Deselect);
    return;
  }
  selectionModel()->select(i, QItemSelectionModel::Select);
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
  scrollTo(i);
}

int TMRFileListBox::ItemIndex() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

void TMRFileListBox::SetItemIndex(int index) {
  const QModelIndex i = model_->index(index);
  if (!i.isValid()) {
    if (index < 0) selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    return;
  }
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
  scrollTo(i);
}

int TMRFileListBox::SelCount() const {
  return int(selectionModel()->selectedRows().size());
}

void TMRFileListBox::SelectAll() {
  setUpdatesEnabled(false);
  selectAll();
  setUpdatesEnabled(true);
}

void TMRFileListBox::keyPressEvent(QKeyEvent* event) {
  const QPersistentModelIndex before = currentIndex();
  QListView::keyPressEvent(event);
  if (currentIndex() != before) emit Clicked();
}

}  // namespace controls
