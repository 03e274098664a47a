// The drive list: the mounted file systems a user picks from (the root, the home folder,
// removable and user media), each shown by the path it is reached at.
#pragma once

#include <QByteArray>
#include <QComboBox>
#include <QString>
#include <vector>

#include "controls/control_hooks.h"

namespace controls {

class TMRDirectoryListbox;

// One mounted file system as the system lists it.
struct TVolume {
  QString mountPoint;
  QByteArray fsType;
  QByteArray device;
};

// True for a volume a user would pick as a drive: the root (whatever it is, an overlay in a
// container too), and real file systems mounted under /media, /run/media or /mnt. Never the
// kernel's and the session's own file systems (proc, sysfs, tmpfs, cgroup, ...).
bool IsUserVolume(const TVolume& volume);

// The entries of the list in order: "/", the home folder (when it is not "/"), then the user
// volumes by path. Each entry is a path: a mount point, or the home folder.
std::vector<QString> ChooseDrives(const std::vector<TVolume>& volumes, const QString& home);

class TMRDriveCombobox : public QComboBox {
  Q_OBJECT

 public:
  explicit TMRDriveCombobox(QWidget* parent = nullptr);

  TControlHooks& Hooks() { return *hooks_; }

  // The path of the current entry (a mount point, or the home folder).
  QString Drive() const;
  // Chooses the entry that holds the path (the one with the longest matching path).
  void SetDrive(const QString& pathOrMount);
  // From now on a change of drive moves the folder list to the drive's top folder.
  void SetDirList(TMRDirectoryListbox* list);
  // Reads the mounted volumes again, keeping the current entry if it is still there; done
  // each time the list opens, so a stick plugged in meanwhile is there.
  void Refresh();

  void showPopup() override;

 signals:
  void DriveChanged(const QString& drive);

 private:
  void Changed();

  TControlHooks* hooks_;
  TMRDirectoryListbox* dirList_ = nullptr;
  QString current_;
};

}  // namespace controls
