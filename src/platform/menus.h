// Menus and the two-button soft-key bar of a dialog. A menu holds items
// with a command, a text and a grey state, separators, and pop-ups of one
// level. Items are found by command, in the menu and in its pop-ups.
#pragma once
#include <optional>
#include <vector>

#include "platform/resource_registry.h"
#include "platform/wide_text.h"

namespace ruvex {

struct MenuItem {
  int command = 0;
  WideText text;
  bool separator = false;
  bool enabled = true;
  std::vector<MenuItem> popup;  // non-empty: a pop-up
  bool isPopup() const { return !popup.empty(); }
};

class Menu {
 public:
  Menu() = default;
  explicit Menu(const MenuTemplate& from);
  std::vector<MenuItem>& items() { return items_; }
  const std::vector<MenuItem>& items() const { return items_; }

  MenuItem* Find(int command);
  const MenuItem* Find(int command) const;
  // False when no item has the command.
  bool SetItemText(int command, WideView text);
  bool EnableItem(int command, bool enable);
  std::optional<WideText> ItemText(int command) const;
  bool IsItemEnabled(int command) const;  // false also when there is no such item

 private:
  std::vector<MenuItem> items_;
};

struct SoftKey {
  int command = 0;
  WideText text;
  bool enabled = true;
  bool opensMenu = false;
};

class SoftKeyBar {
 public:
  explicit SoftKeyBar(const SoftKeyBarTemplate& from);
  SoftKey& left() { return left_; }
  SoftKey& right() { return right_; }
  const SoftKey& left() const { return left_; }
  const SoftKey& right() const { return right_; }
  Menu& menu() { return menu_; }
  const Menu& menu() const { return menu_; }
  int templateId() const { return templateId_; }

  // The button with the command (left first); nullptr when none.
  SoftKey* Button(int command);
  bool SetButtonText(int command, WideView text);
  bool EnableButton(int command, bool enable);
  // Redraws the bar (counted for the front ends).
  void Redraw() { ++redrawCount_; }
  int redrawCount() const { return redrawCount_; }

 private:
  int templateId_;
  SoftKey left_;
  SoftKey right_;
  Menu menu_;
  int redrawCount_ = 0;
};

}  // namespace ruvex
