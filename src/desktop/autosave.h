// The recovery record kept up with a frame list: every change starts a one-second pause (unless
// one runs), after which the list is taken as a record and handed to a writer thread, so the
// record is written at most once a second and an edit never waits for the disk.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "engine/frame_list.h"
#include "engine/project_record.h"
#include "engine/recovery.h"

namespace desktop {

class TAutosave : public QObject, private engine::TFrameListListener {
 public:
  static constexpr int kPauseMs = 1000;

  // snapshot takes the list as a record, on the GUI thread.
  TAutosave(engine::TFrameList& list, const std::string& path,
            std::function<engine::TProjectRecord()> snapshot, QObject* parent = nullptr);
  ~TAutosave() override;

  const std::string& Path() const { return writer_.Path(); }
  // Something else the record holds changed (the frame rate).
  void Schedule();
  // Writes the record now and waits until it is on the disk.
  void SaveNow();
  // The record goes (a normal end, a new project); later changes write it again.
  void Remove();

 private:
  void EntriesInserted(int, int) override { Schedule(); }
  void EntriesRemoved(int, int) override { Schedule(); }
  void Cleared() override { Schedule(); }
  void Reset() override { Schedule(); }
  void CountsChanged(int, int) override { Schedule(); }

  engine::TFrameList& list_;
  std::function<engine::TProjectRecord()> snapshot_;
  engine::TRecordWriter writer_;
  QTimer pause_;
};

}  // namespace desktop
