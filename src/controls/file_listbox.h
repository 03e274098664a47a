// The file list: the files of one folder that match a mask, several selectable at once. The
// folder is read on a worker thread and the rows arrive in batches, so a folder of thousands of
// images shows its first rows at once and the window stays responsive while the rest comes.
#pragma once

#include <QByteArray>
#include <QListView>
#include <QString>
#include <memory>
#include <string>

#include "controls/control_hooks.h"

namespace controls {

class TFileListModel;
struct TFileListing;

class TMRFileListBox : public QListView {
  Q_OBJECT

 public:
  explicit TMRFileListBox(QWidget* parent = nullptr);
  ~TMRFileListBox() override;

  TControlHooks& Hooks() { return *hooks_; }

  // Each starts a new listing (an older one still running is dropped). A folder that cannot be
  // read lists nothing.
  void SetDirectory(const QString& directory);
  QString Directory() const { return directory_; }
  void SetMask(const QString& mask);  // "*.BMP;*.TGA;*.JPG"
  QString Mask() const { return mask_; }

  // The rows shown so far; all of them once Filled has come.
  int Count() const;
  QString FileName(int index) const;
  // The folder, "/", the name, as the file system's bytes (names that are no valid UTF-8 keep
  // theirs).
  std::string FullName(int index) const;
  // True while the folder is still being read or its rows are still being added.
  bool Filling() const { return listing_ != nullptr; }

  bool Selected(int index) const;
  void SetSelected(int index, bool selected);  // selecting also makes it the current item
  int ItemIndex() const;                       // the current item, -1 for none
  void SetItemIndex(int index);                // the selection stays as it is
  int SelCount() const;
  void SelectAll();  // with drawing held off meanwhile

 signals:
  // The user changed the current item by a click or a key.
  void Clicked();
  // The listing of the folder is complete.
  void Filled();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Relist();
  void Receive(const std::shared_ptr<TFileListing>& listing);
  void AddBatch();

  TControlHooks* hooks_;
  TFileListModel* model_;
  QString directory_;
  QString mask_;
  std::shared_ptr<TFileListing> listing_;  // the one running, or null
};

}  // namespace controls
