/*
 * Keeps each mask as the data of its combo box item and passes the current one to the linked list
 * through Apply, which runs on an index change, a new filter or a new link.
 */
#include "controls/filter_combobox.h"

#include <QAbstractItemView>
#include <QStringList>

#include "controls/file_listbox.h"

namespace controls {

TMRFilterCombobox::TMRFilterCombobox(QWidget* parent)
    : QComboBox(parent), hooks_(new TControlHooks(this)) {
  setEditable(false);
  connect(this, &QComboBox::currentIndexChanged, this, [this] { Apply(); });
}

void TMRFilterCombobox::SetFilter(const QString& filter) {
  filter_ = filter;
  const QStringList parts = filter.split(u'|');
  {
    // Clearing and filling move the current index; unblocked, each move could start a listing.
    // Apply runs once afterwards instead.
    const QSignalBlocker quiet(this);
    clear();
    for (qsizetype i = 0; i < parts.size(); i += 2) {
      const QString mask = i + 1 < parts.size() ? parts[i + 1] : QStringLiteral("*.*");
      if (parts[i].isEmpty() && mask.isEmpty()) continue;
      addItem(parts[i], mask);
    }
    setCurrentIndex(count() > 0 ? 0 : -1);
  }
  Apply();
}

QString TMRFilterCombobox::Mask() const {
  return currentIndex() < 0 ? QString() : currentData().toString();
}

void TMRFilterCombobox::SetFileList(TMRFileListBox* list) {
  fileList_ = list;
  Apply();
}

void TMRFilterCombobox::showPopup() {
  view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 4);
  QComboBox::showPopup();
}

void TMRFilterCombobox::Apply() {
  // With no current entry the list keeps the mask it has.
  if (fileList_ && currentIndex() >= 0) fileList_->SetMask(Mask());
}

}  // namespace controls
