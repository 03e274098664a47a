// The folder list: a tree of the folders (hidden ones left out) of the current drive, from the
// drive's top folder down. The file system is read in the background as folders open; a folder
// that cannot be read simply shows no folders inside.
#pragma once

#include <QString>
#include <QTreeView>

#include "controls/control_hooks.h"

class QFileSystemModel;

namespace controls {

class TFolderTreeModel;
class TMRDriveCombobox;
class TMRFileListBox;

class TMRDirectoryListbox : public QTreeView {
  Q_OBJECT

 public:
  // Starts at the process's current folder, under "/".
  explicit TMRDirectoryListbox(QWidget* parent = nullptr);

  TControlHooks& Hooks() { return *hooks_; }

  // Absolute, without a trailing "/" (except "/" itself).
  QString Directory() const { return directory_; }
  // Opens the tree down to the folder and selects it; a folder that does not exist is ignored.
  // A folder outside the current drive changes the linked drive list first.
  void SetDirectory(const QString& directory);
  // The tree's top folder; a drive list keeps it at its current drive.
  QString Drive() const { return root_; }
  // The top folder becomes drive and the folder with it (what a change of drive does).
  void SetDrive(const QString& drive);

  // From now on the list's folder follows this one.
  void SetFileList(TMRFileListBox* list);
  // Links both ways: the drive list shows the drive of this folder, and a change of drive
  // moves this list to the new drive's top folder.
  void SetDriveCombo(TMRDriveCombobox* combo);
  TMRDriveCombobox* DriveCombo() const { return combo_; }

 signals:
  void DirectoryChanged(const QString& directory);

 protected:
  void showEvent(QShowEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetRoot(const QString& root);
  void Show(const QString& directory);
  void Chosen(const QModelIndex& current);
  void SetCurrent(const QString& directory);
  void RowsRemoved();
  void Reveal();

  TControlHooks* hooks_;
  QFileSystemModel* files_;
  TFolderTreeModel* tree_;
  QString root_;  // set in the constructor
  QString directory_;
  TMRFileListBox* fileList_ = nullptr;
  TMRDriveCombobox* combo_ = nullptr;
  bool showing_ = false;    // the program, not the user, moves the selection
  bool removing_ = false;   // the tree drops rows; the current row it moves is not a choice
  bool revealing_ = false;  // the chosen folder is kept in view while the tree is read
  bool revealQueued_ = false;
};

}  // namespace controls
