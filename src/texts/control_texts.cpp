// Localised control texts and the language list.
#include "texts/control_texts.h"

namespace ruvex {

void SetControlText(Dialog& dialog, int controlId, TextId textId) {
  if (Control* c = dialog.Item(controlId)) c->SetText(GetText(textId));
}

void FillLanguageList(Dialog& dialog) {
  auto* list = dialog.ItemAs<ListBox>(1014);
  if (!list) return;
  for (const char16_t* name : kLanguageNames) list->AddString(name);
}

}  // namespace ruvex
