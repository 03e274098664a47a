#include "controls/drive_combobox.h"

#include <QAbstractItemView>
#include <QDir>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>

#include "controls/directory_listbox.h"
#include "controls/file_masks.h"

namespace controls {

namespace {

bool IsPseudoFileSystem(const QByteArray& type) {
  static const QSet<QByteArray> kPseudo = {"proc",        "sysfs",      "devtmpfs",
                                           "devpts",      "tmpfs",      "ramfs",
                                           "cgroup",      "cgroup2",    "securityfs",
                                           "debugfs",     "tracefs",    "configfs",
                                           "fusectl",     "pstore",     "bpf",
                                           "mqueue",      "hugetlbfs",  "autofs",
                                           "binfmt_misc", "efivarfs",   "rpc_pipefs",
                                           "nsfs",        "selinuxfs",  "overlay",
                                           "devfs",       "none",       "fuse.gvfsd-fuse",
                                           "fuse.portal", "fuse.lxcfs", "nfsd"};
  // A volume without a type counts as pseudo too.
  return type.isEmpty() || kPseudo.contains(type);
}

// Strictly below the folder: "/media/usb" is under "/media", while "/media" itself and
// "/mediathek" are not.
bool Under(const QString& path, const QString& folder) {
  return path.startsWith(folder + u'/') && path.size() > folder.size() + 1;
}

}  // namespace

bool IsUserVolume(const TVolume& volume) {
  const QString& at = volume.mountPoint;
  if (at == u"/") return true;
  if (IsPseudoFileSystem(volume.fsType)) return false;
  return at == u"/mnt" || Under(at, QStringLiteral("/media")) ||
         Under(at, QStringLiteral("/run/media")) || Under(at, QStringLiteral("/mnt"));
}

// Home "/home/u" with volumes "/mnt/b", "/media/a" and "/mnt/b" again gives "/", "/home/u",
// "/media/a", "/mnt/b". Only the media part is sorted.
std::vector<QString> ChooseDrives(const std::vector<TVolume>& volumes, const QString& home) {
  std::vector<QString> drives{QStringLiteral("/")};
  const QString cleanHome = home.isEmpty() ? QString() : QDir::cleanPath(home);
  if (!cleanHome.isEmpty() && cleanHome != u"/") drives.push_back(cleanHome);
  std::vector<QString> media;
  for (const TVolume& v : volumes) {
    const QString at = QDir::cleanPath(v.mountPoint);
    if (at == u"/" || at == cleanHome || !IsUserVolume(v)) continue;
    if (std::find(media.begin(), media.end(), at) == media.end()) media.push_back(at);
  }
  std::sort(media.begin(), media.end());
  drives.insert(drives.end(), media.begin(), media.end());
  return drives;
}

TMRDriveCombobox::TMRDriveCombobox(QWidget* parent)
    : QComboBox(parent), hooks_(new TControlHooks(this)) {
  setEditable(false);
  // The box takes the width its window gives it; the home folder's path, however long, would
  // otherwise widen the window around it. The open list is as wide as its entries (showPopup).
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(4);
  Refresh();
  current_ = Drive();
  connect(this, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
}

QString TMRDriveCombobox::Drive() const {
  return currentIndex() < 0 ? QString() : currentData().toString();
}

void TMRDriveCombobox::SetDrive(const QString& pathOrMount) {
  if (pathOrMount.isEmpty()) return;
  // A relative path counts from the root, not from the process's folder: "mnt/b" becomes "/mnt/b".
  const QString path = QDir::cleanPath(QDir(QDir::rootPath()).absoluteFilePath(pathOrMount));
  int best = -1;
  qsizetype bestLength = -1;
  for (int i = 0; i < count(); ++i) {
    const QString drive = itemData(i).toString();
    // Where both "/" and "/mnt/b" hold the path, the second wins with 6 characters against 1.
    // Without a match the selection stays.
    if (FolderHolds(drive, path) && drive.size() > bestLength) {
      best = i;
      bestLength = drive.size();
    }
  }
  if (best >= 0) setCurrentIndex(best);
}

void TMRDriveCombobox::SetDirList(TMRDirectoryListbox* list) {
  dirList_ = list;
  // The two lists link each other; SetDriveCombo stores this box before calling back, so the check
  // ends the exchange.
  if (list && list->DriveCombo() != this) list->SetDriveCombo(this);
}

void TMRDriveCombobox::Refresh() {
  std::vector<TVolume> volumes;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
    volumes.push_back({s.rootPath(), s.fileSystemType(), s.device()});
  const QString keep = Drive();
  // Clearing and refilling move the current index, which would otherwise report drives the user
  // did not choose.
  const QSignalBlocker quiet(this);
  clear();
  for (const QString& drive : ChooseDrives(volumes, QDir::homePath())) addItem(drive, drive);
  const int at = findData(keep);
  // Entry 0 is "/", which ChooseDrives puts first.
  setCurrentIndex(at >= 0 ? at : 0);
  // current_ is empty only during construction. The report is queued because signals are still
  // blocked here.
  if (Drive() != current_ && !current_.isEmpty()) {
    // The drive went away while shown: the root takes its place.
    QMetaObject::invokeMethod(
        this, [this] { Changed(); }, Qt::QueuedConnection);
  }
}

void TMRDriveCombobox::showPopup() {
  Refresh();
  // Measured after the refill, so that long paths fit even when the box is narrower.
  view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 4);
  QComboBox::showPopup();
}

void TMRDriveCombobox::Changed() {
  const QString drive = Drive();
  if (drive == current_) return;
  // Stored before the calls out, so a nested or queued call for the same drive returns at once.
  // The folder list moves before listeners hear of the change.
  current_ = drive;
  if (dirList_) dirList_->SetDrive(drive);
  emit DriveChanged(drive);
}

}  // namespace controls
