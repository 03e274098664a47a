// An item model over the engine's frame list: one row per entry. The list stays the data; the
// model follows it, turning each change of the list into one change of the model, however many
// entries it moves, so that a view repaints once.
//
// Entries appended one at a time (a list file being read, files dropped) reach the views in
// batches, at most one every 20 ms: a view lays out all its rows on every insertion, which for
// a list file of 100,000 lines would cost that many full layouts. Any other change, and Sync(),
// shows the waiting rows first.
#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QTimer>

#include "engine/frame_list.h"

namespace controls {

class TFrameListModel : public QAbstractListModel, private engine::TFrameListListener {
  Q_OBJECT

 public:
  // The entry's flip count (int), beside Qt::DisplayRole (the name).
  static constexpr int CountRole = Qt::UserRole + 1;

  // The list must outlive the model.
  explicit TFrameListModel(engine::TFrameList& list, QObject* parent = nullptr);
  ~TFrameListModel() override;

  engine::TFrameList& List() { return list_; }
  // Tells the views of the appended entries they have not seen yet; afterwards every entry of
  // the list has its row.
  void Sync();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  void EntriesAboutToBeInserted(int index, int count) override;
  void EntriesInserted(int index, int count) override;
  void EntriesAboutToBeRemoved(int index, int count) override;
  void EntriesRemoved(int index, int count) override;
  void AboutToBeCleared() override;
  void Cleared() override;
  void AboutToBeReset() override;
  void Reset() override;
  void CountsChanged(int index, int count) override;

  void ScheduleSync();

  engine::TFrameList& list_;
  int shown_ = 0;           // rows the views know of: the first entries of the list
  bool deferring_ = false;  // the append being told waits for the next Sync
  QTimer syncTimer_;
  QElapsedTimer lastSync_;
};

}  // namespace controls
