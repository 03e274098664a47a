// An item model over the engine's frame list: one row per entry. The list stays the data; the
// model follows it, turning each change of the list into one change of the model, however many
// entries it moves, so that a view repaints once.
#pragma once

#include <QAbstractListModel>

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

  engine::TFrameList& list_;
};

}  // namespace controls
