#include "desktop/autosave.h"

namespace desktop {

TAutosave::TAutosave(engine::TFrameList& list, const std::string& path,
                     std::function<engine::TProjectRecord()> snapshot, QObject* parent)
    : QObject(parent), list_(list), snapshot_(std::move(snapshot)), writer_(path) {
  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  connect(&pause_, &QTimer::timeout, this, [this] { writer_.Submit(snapshot_()); });
  list_.AddListener(*this);
}

TAutosave::~TAutosave() {
  list_.RemoveListener(*this);
}

void TAutosave::Schedule() {
  // Cheap on purpose: it runs for every change of a 100,000-entry list.
  if (!pause_.isActive()) pause_.start();
}

void TAutosave::SaveNow() {
  pause_.stop();
  writer_.Submit(snapshot_());
  writer_.Flush();
}

void TAutosave::Remove() {
  pause_.stop();
  writer_.Remove();
}

}  // namespace desktop
