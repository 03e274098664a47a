#include "controls/frame_list_model.h"

#include <algorithm>

namespace controls {

TFrameListModel::TFrameListModel(engine::TFrameList& list, QObject* parent)
    : QAbstractListModel(parent), list_(list) {
  list_.AddListener(*this);
}

TFrameListModel::~TFrameListModel() {
  list_.RemoveListener(*this);
}

int TFrameListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : list_.Count();
}

QVariant TFrameListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= list_.Count()) return {};
  switch (role) {
    case Qt::DisplayRole: return QString::fromStdString(list_.Entry(index.row()));
    case CountRole: return list_.EntryWithCount(index.row()).Count;
    default: return {};
  }
}

void TFrameListModel::EntriesAboutToBeInserted(int index, int count) {
  beginInsertRows({}, index, index + count - 1);
}

void TFrameListModel::EntriesInserted(int, int) {
  endInsertRows();
}

void TFrameListModel::EntriesAboutToBeRemoved(int index, int count) {
  beginRemoveRows({}, index, index + count - 1);
}

void TFrameListModel::EntriesRemoved(int, int) {
  endRemoveRows();
}

void TFrameListModel::AboutToBeCleared() {
  beginResetModel();
}

void TFrameListModel::Cleared() {
  endResetModel();
}

void TFrameListModel::AboutToBeReset() {
  beginResetModel();
}

void TFrameListModel::Reset() {
  endResetModel();
}

void TFrameListModel::CountsChanged(int index, int count) {
  // Counts behind the last entry have no row.
  const int last = std::min(index + count, list_.Count()) - 1;
  if (index <= last) emit dataChanged(this->index(index), this->index(last), {CountRole});
}

}  // namespace controls
