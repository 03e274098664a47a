#include "controls/frame_list_model.h"

#include <algorithm>

namespace controls {

TFrameListModel::TFrameListModel(engine::TFrameList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list), shown_(list.Count()) {
  syncTimer_.setSingleShot(true);
  connect(&syncTimer_, &QTimer::timeout, this, &TFrameListModel::Sync);
  list_.AddListener(*this);
}

TFrameListModel::~TFrameListModel() {
  list_.RemoveListener(*this);
}

int TFrameListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : shown_;
}

void TFrameListModel::Sync() {
  syncTimer_.stop();
  lastSync_.start();
  const int count = list_.Count();
  // With 5 rows shown and 8 entries in the list, rows 5 to 7 are announced together.
  if (count <= shown_) return;
  beginInsertRows({}, shown_, count - 1);
  shown_ = count;
  endInsertRows();
}

void TFrameListModel::ScheduleSync() {
  // A running timer covers later appends too; restarting it would let a steady stream postpone the
  // rows.
  if (syncTimer_.isActive()) return;
  constexpr qint64 kInterval = 20;  // ms
  // The first append waits 0 ms; one coming 5 ms after a sync waits 15.
  const qint64 since = lastSync_.isValid() ? lastSync_.elapsed() : kInterval;
  syncTimer_.start(static_cast<int>(std::max<qint64>(0, kInterval - since)));
}

QVariant TFrameListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shown_) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: return QString::fromStdString(list_.Entry(index.row()));
    case CountRole: return list_.EntryWithCount(index.row()).Count;
    default: return {};
  }
}

void TFrameListModel::EntriesAboutToBeInserted(int index, int count) {
  // This notice comes before the list grows, so index equal to Count means an append.
  if (count == 1 && index == list_.Count()) {
    deferring_ = true;
    return;
  }
  Sync();
  beginInsertRows({}, index, index + count - 1);
}

void TFrameListModel::EntriesInserted(int, int count) {
  if (deferring_) {
    deferring_ = false;
    ScheduleSync();
    return;
  }
  shown_ += count;
  endInsertRows();
}

void TFrameListModel::EntriesAboutToBeRemoved(int index, int count) {
  Sync();
  beginRemoveRows({}, index, index + count - 1);
}

void TFrameListModel::EntriesRemoved(int, int count) {
  shown_ -= count;
  endRemoveRows();
}

void TFrameListModel::AboutToBeCleared() {
  AboutToBeReset();
}

void TFrameListModel::Cleared() {
  Reset();
}

void TFrameListModel::AboutToBeReset() {
  // The reset takes in any waiting rows by reading the new count.
  syncTimer_.stop();
  beginResetModel();
}

void TFrameListModel::Reset() {
  shown_ = list_.Count();
  endResetModel();
}

void TFrameListModel::CountsChanged(int index, int count) {
  Sync();
  // Counts behind the last entry have no row.
  const int last = std::min(index + count, shown_) - 1;
  if (index <= last) emit dataChanged(this->index(index), this->index(last), {CountRole});
}

}  // namespace controls
