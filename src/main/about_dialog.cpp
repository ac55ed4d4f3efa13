// The about box and the network information.
#include "main/about_dialog.h"

#include "network/network.h"
#include "network/network_summary.h"
#include "platform/ui_loop.h"
#include "shell/layout.h"
#include "main/main_dialog.h"
#include "shell/product.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// Fills and runs two read-only dialogs. Both take the same path: OnInit calls OpenReadOnlyDialog
// for the common setup and then sets the dialog's own texts, and ReadOnlyCommand closes either
// one. The about text is put together by FormatText, while the network information is taken from
// `net` when the dialog opens.
constexpr size_t kFormattedLimit = 1024;

// Steps shared by both dialogs: shell, soft keys (only the left one
// usable), layout and font. False when the shell or the soft keys fail.
bool OpenReadOnlyDialog(Dialog& dialog) {
  // The soft keys are created only when the shell succeeded.
  if (!InitShellDialog(dialog) || !CreateSoftKeyBar(dialog, 1085)) return false;
  LayoutDialog(dialog, QueryInputPanel());
  ApplyDialogFont(dialog);
  SoftKeyBar* bar = dialog.softKeyBar();
  bar->EnableButton(40008, false);
  bar->SetButtonText(40008, u"");
  bar->SetButtonText(40011, GetText(text::kOk));
  return true;
}

bool ReadOnlyCommand(Dialog& dialog, int id, int notification) {
  if (notification != notify::kNone) return false;
  if (id == kActionCommand || id == 40011) {
    // The result tells how the dialog was left: 1 here, the command's own id on the way back
    // below.
    dialog.EndDialog(1);
    return true;
  }
  if (id == kBackCommand || id == 40008) {
    dialog.EndDialog(id);
    return true;
  }
  return false;
}

}  // namespace

WideText FormatText(WideView format, std::initializer_list<WideView> arguments) {
  WideText out;
  auto next = arguments.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size()) {
      if (format[i + 1] == u's') {
        // Without an argument left, the "%s" vanishes; spare arguments are ignored. "%s-%s 5%%"
        // with the single argument "a" gives "a- 5%". Inserted text is not scanned again, so a '%'
        // inside an argument stays as it is.
        if (next != arguments.end()) out += *next++;
        ++i;
        continue;
      }
      if (format[i + 1] == u'%') {
        out.push_back(u'%');
        ++i;
        continue;
      }
    }
    // Also reached by a '%' at the very end or before any other character, which is kept.
    out.push_back(format[i]);
  }
  // The limit counts the filled text, not the format. AboutText passes through it twice: the
  // credits are cut first, then the whole.
  if (out.size() > kFormattedLimit) out.resize(kFormattedLimit);
  return out;
}

WideText CreditsText() { return FormatText(GetText(text::kCredits), {GetText(text::kFirstAuthor), GetText(text::kFirstAuthorContact), GetText(text::kSecondAuthor), GetText(text::kSecondAuthorContact)}); }

WideText AboutText() {
  WideText text = FormatText(u"%s\r\n%s\r\n\r\n%s", {kProductWebAddress, CreditsText(), kProductEditions});
  return text;
}

bool AboutDialog::OnInit() {
  // A failed setup leaves the texts unset but still returns true.
  if (!OpenReadOnlyDialog(*this)) return true;
  for (int id : {1037, 1038, 1039, 1083}) ApplyBoldFont(*this, id);
  SetFittedText(*this, 1039, GetText(text::kProductLine));
  SetFittedText(*this, 1037, GetText(text::kVersion));
  SetFittedText(*this, 1040, AboutText());
  return true;
}

bool AboutDialog::OnCommand(int id, int notification) { return ReadOnlyCommand(*this, id, notification); }

bool NetworkInfoDialog::OnInit() {
  if (!OpenReadOnlyDialog(*this)) return true;
  ApplyBoldFont(*this, 1041);
  SetFittedText(*this, 1004, NetworkAboutText(net));
  SetFittedText(*this, 1041, net.networkTitle);
  return true;
}

bool NetworkInfoDialog::OnCommand(int id, int notification) { return ReadOnlyCommand(*this, id, notification); }

int OpenAbout() {
  AboutDialog dialog;
  return RunDialog(dialog, mainDialog);
}

int OpenNetworkInfo() {
  NetworkInfoDialog dialog;
  return RunDialog(dialog, mainDialog);
}

}  // namespace ruvex
