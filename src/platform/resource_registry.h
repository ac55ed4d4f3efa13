// The resources the dialogs are made from, by number: dialog templates with
// their controls in dialog units, menus, soft-key bars and bitmaps. The
// program registers its own at start-up; tests may register more under
// numbers of their own.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/bitmaps.h"
#include "platform/wide_text.h"

namespace ruvex {

enum class ControlKind { Label, Picture, Edit, CheckBox, ComboBox, ListBox, UpDown, ListView, TreeView };

// Style flags that the model acts on (others are kept and ignored).
namespace style {
inline constexpr uint32_t kLabelCentre = 0x1;        // label: text centred
inline constexpr uint32_t kLabelRight = 0x2;         // label: text right-aligned
inline constexpr uint32_t kEditMultiLine = 0x4;      // edit: several lines
inline constexpr uint32_t kEditReadOnly = 0x800;     // edit: not editable by keys
inline constexpr uint32_t kListBoxSort = 0x2;        // list box: AddString keeps the items sorted
inline constexpr uint32_t kComboSort = 0x100;        // combo box: AddString keeps the items sorted
inline constexpr uint32_t kUpDownWrap = 0x1;         // up-down: wraps around at both ends
inline constexpr uint32_t kUpDownHorizontal = 0x40;  // up-down: left/right arrows spin (else up/down)
inline constexpr uint32_t kListViewNoHeader = 0x4000;  // list view: no column header
}  // namespace style

struct ControlTemplate {
  int id = 0;  // -1: a control without number
  ControlKind kind = ControlKind::Label;
  WideText text;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  uint32_t style = 0;
  bool visible = true;
  bool enabled = true;
  int bitmap = 0;  // picture: bitmap resource number
};

struct DialogTemplate {
  int id = 0;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  WideText caption;
  std::vector<ControlTemplate> controls;  // creation order = focus order
};

struct MenuItemTemplate {
  int command = 0;
  WideText text;
  bool separator = false;
  bool greyed = false;
  std::vector<MenuItemTemplate> popup;  // non-empty: a pop-up (one level only)
};

struct MenuTemplate {
  int id = 0;
  std::vector<MenuItemTemplate> items;
};

struct SoftKeyTemplate {
  int command = 0;
  uint16_t textId = 0;     // string resource shown until the dialog sets its text
  bool opensMenu = false;  // the button opens the bar's menu instead of sending its command
};

// Two buttons; the menu (a menu resource number, 0 for none) is what a
// button with opensMenu shows.
struct SoftKeyBarTemplate {
  int id = 0;
  int menu = 0;
  SoftKeyTemplate left;
  SoftKeyTemplate right;
};

// Registering a number again replaces the earlier resource.
void RegisterDialogTemplate(DialogTemplate dialog);
void RegisterMenuTemplate(MenuTemplate menu);
void RegisterSoftKeyBarTemplate(SoftKeyBarTemplate bar);
void RegisterBitmapResource(int id, Bitmap bitmap);
// Resources made on first use: the function runs at the first lookup of
// the number (a start builds only what it shows); the template it gives
// takes the number it was registered under.
using DialogMaker = std::function<DialogTemplate()>;
using BitmapMaker = Bitmap (*)();
void RegisterDialogTemplate(int id, DialogMaker make);
void RegisterBitmapResource(int id, BitmapMaker make);

const DialogTemplate* FindDialogTemplate(int id);
// The numbers of every registered dialog template, ascending.
std::vector<int> DialogTemplateIds();
const MenuTemplate* FindMenuTemplate(int id);
const SoftKeyBarTemplate* FindSoftKeyBarTemplate(int id);
const Bitmap* FindBitmapResource(int id);

// The string resources: the program installs the lookup of its string table
// at start-up. StringResource gives "" for a number the table lacks, and
// everything "" while no table is installed.
using StringLookup = WideText (*)(uint16_t id);
void SetStringResources(StringLookup lookup);
WideText StringResource(uint16_t id);

}  // namespace ruvex
