// Menu keys bound once each. Qt fires neither of two actions that carry the same key, and a
// disabled action's key is not heard at all, while a menu's enabling rules are only brought up to
// date when it opens. So the actions only show their keys, and one window shortcut per key runs
// the opening handler of the item's top menu first, then the item when it is enabled. While the
// menu bar itself has the focus (after Alt and Escape) the items' keys match there as well, so the
// menu bar's keys are taken before the shortcut map sees them and run the same way.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QShortcut>
#include <functional>
#include <map>
#include <vector>

namespace ui {

class TMenuShortcuts : public QObject {
 public:
  explicit TMenuShortcuts(QWidget* window);

  // The opening handler of a top menu; also connected to the menu's aboutToShow.
  void SetOpeningHandler(QMenu* top, std::function<void()> handler);

  // Walks the menu bar's top menus in order, each depth first, and binds every key shown there
  // to the first item that shows it; later items keep showing it but never take it.
  void BindMenuBar(QMenuBar* bar);

  // The item a key goes to, or nullptr.
  QAction* ItemFor(const QKeySequence& key) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Binding {
    QMenu* top;
    QMenu* menu;  // the menu holding the item: a submenu may be disabled on its own
    QAction* item;
  };
  void Collect(QMenu* top, QMenu* menu);
  const Binding* BindingFor(const QKeySequence& key) const;
  void Fire(const Binding& binding);

  QWidget* window_;
  std::map<QMenu*, std::function<void()>> handlers_;
  std::vector<std::pair<QKeySequence, Binding>> bindings_;
};

}  // namespace ui
