#include "ui/menu_shortcuts.h"

#include <QKeyEvent>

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
    // item in a menu matches only while the menu bar has the focus, and the menu bar's filter
    // takes those keys first.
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
  bar->installEventFilter(this);
}

const TMenuShortcuts::Binding* TMenuShortcuts::BindingFor(const QKeySequence& key) const {
  for (const auto& [k, binding] : bindings_) {
    if (k == key) return &binding;
  }
  return nullptr;
}

QAction* TMenuShortcuts::ItemFor(const QKeySequence& key) const {
  const Binding* binding = BindingFor(key);
  return binding ? binding->item : nullptr;
}

bool TMenuShortcuts::eventFilter(QObject* watched, QEvent* event) {
  // With the focus on the menu bar an item's key would match both the item and the window's
  // shortcut, and Qt fires neither of two. Claiming the key in the override turns it into a key
  // press on the menu bar, which runs the binding as the window's shortcut would.
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
    return QObject::eventFilter(watched, event);
  }
  const auto* press = static_cast<QKeyEvent*>(event);
  const QKeySequence key(
      QKeyCombination(press->modifiers() & ~Qt::KeypadModifier, Qt::Key(press->key())));
  const Binding* binding = BindingFor(key);
  if (!binding) return QObject::eventFilter(watched, event);
  event->accept();
  if (type == QEvent::KeyPress) Fire(*binding);
  return true;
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
