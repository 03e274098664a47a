#include "controls/directory_listbox.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>

#include "controls/drive_combobox.h"
#include "controls/file_listbox.h"
#include "controls/file_masks.h"

namespace controls {

namespace {

QString Clean(const QString& path) {
  return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString ParentOf(const QString& path) {
  if (path == u"/") return {};
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

// The file system's folders cut down to one drive: below the drive's top folder everything,
// above it only the folders on the way to it (so the top folder is the tree's one first row).
class TFolderTreeModel : public QSortFilterProxyModel {
 public:
  TFolderTreeModel(QFileSystemModel* files, QObject* parent)
      : QSortFilterProxyModel(parent), files_(files) {
    setSourceModel(files);
  }

  void SetRoot(const QString& root) {
    root_ = root;
    invalidateFilter();
  }

  QVariant data(const QModelIndex& index, int role) const override {
    // The top row names its whole path: "/home/anna", not "anna".
    if (role == Qt::DisplayRole && index.isValid() && index.column() == 0) {
      const QString path = files_->filePath(mapToSource(index));
      if (path == root_) return root_;
    }
    return QSortFilterProxyModel::data(index, role);
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const QString path = files_->filePath(files_->index(row, 0, parent));
    return FolderHolds(root_, path) || FolderHolds(path, root_);
  }

 private:
  QFileSystemModel* files_;
  QString root_ = QStringLiteral("/");
};

TMRDirectoryListbox::TMRDirectoryListbox(QWidget* parent)
    : QTreeView(parent),
      hooks_(new TControlHooks(this)),
      files_(new QFileSystemModel(this)),
      tree_(new TFolderTreeModel(files_, this)) {
  files_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);  // hidden folders stay hidden
  files_->setReadOnly(true);
  // A folder's listing can arrive after one of its subfolders was shown (made just before, say):
  // the tree then drops that row for a while and moves the current row to a neighbour. That is no
  // choice of the user's. Connected before the view and its selection model, so the flag is up
  // when they move the current row.
  connect(tree_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { removing_ = true; });
  connect(tree_, &QAbstractItemModel::rowsRemoved, this, [this] { RowsRemoved(); });
  setModel(tree_);
  for (int column = 1; column < files_->columnCount(); ++column) hideColumn(column);
  setHeaderHidden(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The tree reads folders in the background and sorts them as they come, which moves rows:
  // the chosen folder is brought into view again until the user takes the tree in hand.
  connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { revealing_ = false; });
  connect(tree_, &QAbstractItemModel::layoutChanged, this, [this] { Reveal(); });
  connect(tree_, &QAbstractItemModel::rowsInserted, this, [this] { Reveal(); });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { Chosen(current); });
  SetRoot(QStringLiteral("/"));
  Show(Clean(QDir::currentPath()));
}

void TMRDirectoryListbox::SetRoot(const QString& root) {
  if (root == root_) return;
  root_ = root;
  files_->setRootPath(root);
  tree_->SetRoot(root);
  setRootIndex(tree_->mapFromSource(files_->index(ParentOf(root))));
  expand(tree_->mapFromSource(files_->index(root)));
}

void TMRDirectoryListbox::SetDrive(const QString& drive) {
  const QString root = Clean(drive);
  if (!QFileInfo(root).isDir()) return;
  SetRoot(root);
  Show(root);
}

void TMRDirectoryListbox::SetDirectory(const QString& directory) {
  if (directory.isEmpty()) return;
  const QString path = Clean(directory);
  if (!QFileInfo(path).isDir()) return;
  if (!FolderHolds(root_, path)) {
    if (combo_) combo_->SetDrive(path);  // comes back through SetDrive
    if (!FolderHolds(root_, path)) SetRoot(QStringLiteral("/"));
  }
  Show(path);
}

void TMRDirectoryListbox::Show(const QString& directory) {
  const QModelIndex at = tree_->mapFromSource(files_->index(directory));
  showing_ = true;
  for (QModelIndex up = at.parent(); up.isValid(); up = up.parent()) expand(up);
  if (at.isValid()) {
    // The folders inside it show, as they are the next step down.
    if (tree_->canFetchMore(at)) tree_->fetchMore(at);
    expand(at);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at);
    revealing_ = true;
  }
  showing_ = false;
  SetCurrent(directory);
}

void TMRDirectoryListbox::Reveal() {
  if (revealQueued_) return;
  revealQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    revealQueued_ = false;
    if (currentIndex().isValid() && (revealing_ || !isVisible()))
      scrollTo(currentIndex(), QAbstractItemView::PositionAtCenter);
  });
}

bool TMRDirectoryListbox::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress)
    revealing_ = false;
  return QTreeView::viewportEvent(event);
}

void TMRDirectoryListbox::keyPressEvent(QKeyEvent* event) {
  revealing_ = false;
  QTreeView::keyPressEvent(event);
}

void TMRDirectoryListbox::showEvent(QShowEvent* event) {
  QTreeView::showEvent(event);
  if (currentIndex().isValid()) scrollTo(currentIndex());
}

void TMRDirectoryListbox::RowsRemoved() {
  removing_ = false;
  if (directory_.isEmpty()) return;
  if (!QFileInfo(directory_).isDir()) {
    // The folder itself went: the tree's new current row is where the list goes.
    if (currentIndex().isValid())
      SetCurrent(Clean(files_->filePath(tree_->mapToSource(currentIndex()))));
    return;
  }
  // Still there: shown again once the tree has settled.
  QTimer::singleShot(0, this, [this] {
    if (directory_.isEmpty() || !QFileInfo(directory_).isDir()) return;
    if (Clean(files_->filePath(tree_->mapToSource(currentIndex()))) != directory_) Show(directory_);
  });
}

void TMRDirectoryListbox::Chosen(const QModelIndex& current) {
  if (showing_ || removing_ || !current.isValid()) return;
  revealing_ = false;  // the user's own choice stays where the user put it
  SetCurrent(Clean(files_->filePath(tree_->mapToSource(current))));
}

void TMRDirectoryListbox::SetCurrent(const QString& directory) {
  if (directory == directory_) return;
  directory_ = directory;
  if (fileList_) fileList_->SetDirectory(directory_);
  emit DirectoryChanged(directory_);
}

void TMRDirectoryListbox::SetFileList(TMRFileListBox* list) {
  fileList_ = list;
  if (fileList_) fileList_->SetDirectory(directory_);
}

void TMRDirectoryListbox::SetDriveCombo(TMRDriveCombobox* combo) {
  if (combo_ == combo) return;
  combo_ = combo;
  if (!combo_) return;
  combo_->SetDirList(this);
  const QString keep = directory_;
  combo_->SetDrive(keep);  // may move the tree to that drive's top folder
  if (FolderHolds(combo_->Drive(), keep)) SetRoot(combo_->Drive());
  Show(keep);
}

}  // namespace controls
