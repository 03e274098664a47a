#include "ui/menu_shortcuts.h"

namespace ui {

TMenuShortcuts::TMenuShortcuts(QWidget* window) : QObject(window), window_(window) {}

void TMenuShortcuts::SetOpeningHandler(QMenu* top, std::function<void()> handler) {
  handlers_[top] = handler;
  QObject::connect(top, &QMenu::aboutToShow, this, [handler] { handler(); });
}

void TMenuShortcuts::Collect(QMenu* top, QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (QMenu* sub = action->menu()) {
      Collect(top, sub);
      continue;
    }
    const QKeySequence key = action->shortcut();
    if (key.isEmpty()) continue;
    // The action shows its key in the menu but never takes it itself: a widget shortcut of an
    // item in a menu matches only while the menu bar has the focus.
    action->setShortcutContext(Qt::WidgetShortcut);
    if (ItemFor(key)) continue;
    const Binding binding{top, menu, action};
    bindings_.push_back({key, binding});
    auto* shortcut = new QShortcut(key, window_);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, this, [this, binding] { Fire(binding); });
  }
}

void TMenuShortcuts::BindMenuBar(QMenuBar* bar) {
  for (QAction* topAction : bar->actions()) {
    if (QMenu* top = topAction->menu()) Collect(top, top);
  }
}

QAction* TMenuShortcuts::ItemFor(const QKeySequence& key) const {
  for (const auto& [k, binding] : bindings_) {
    if (k == key) return binding.item;
  }
  return nullptr;
}

void TMenuShortcuts::Fire(const Binding& binding) {
  // A disabled top menu (the busy state) takes no keys.
  if (!binding.top->menuAction()->isEnabled()) return;
  auto handler = handlers_.find(binding.top);
  if (handler != handlers_.end()) handler->second();
  if (binding.menu->menuAction()->isEnabled() && binding.item->isEnabled()) {
    binding.item->trigger();
  }
}

}  // namespace ui
