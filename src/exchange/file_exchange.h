// Beam, receive and e-mail: the device's infrared and e-mail programs are
// started with a command line and not waited for. When the device file
// store holds no such program, the host programs that do the same work on
// this platform are started instead: a Bluetooth OBEX sender and receiver,
// and xdg-email; a setting replaces each of them.
#pragma once
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex {

inline constexpr char16_t kInfraredProgram[] = u"\\windows\\tobex.exe";
inline constexpr char16_t kMailProgram[] = u"\\windows\\tmail.exe";

// The host programs tried in turn when no setting names one.
inline constexpr const char* kDefaultBeamPrograms[] = {"bluetooth-sendto", "blueman-sendto"};
inline constexpr const char* kDefaultReceivePrograms[] = {"/usr/libexec/bluetooth/obexd"};
inline constexpr const char* kDefaultMailPrograms[] = {"xdg-email"};
// Below the device root: where the Bluetooth receiver stores what arrives.
inline constexpr char kReceivedFolder[] = "Received";

// Beams the file of the selected row of the catalogue's list 1021; nothing
// without a selected row.
void BeamNetworkFile(Dialog& catalogue);
void ReceiveNetworkFile();
void SendMail(const WideText& mailCommandLine);

// The device e-mail command line (-to, -cc, -bcc, -subject, -a) as
// xdg-email arguments after the program name; -a and its file are dropped,
// empty addresses left out.
std::vector<std::string> MailArguments(WideView commandLine);

// Installs beam, receive, mail and the online update into mainDialogHooks.
void InstallFileExchange();

}  // namespace ruvex
