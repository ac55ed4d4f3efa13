// Localised texts on controls: a control's text by text number, and the
// list of the forty interface languages.
#pragma once

#include "platform/dialog.h"
#include "texts/texts.h"

namespace ruvex {

// Sets the text of a control of the dialog to GetText(textId).
void SetControlText(Dialog& dialog, int controlId, TextId textId);
// Fills the list box 1014 of the dialog with the forty language names, in
// the order of the language table.
void FillLanguageList(Dialog& dialog);

}  // namespace ruvex
