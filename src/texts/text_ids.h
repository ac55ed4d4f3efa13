// The numbers of the user-interface texts, by what each says or where it
// appears. GetText takes these; the tables of the forty languages are keyed
// by the same numbers.
#pragma once
#include "texts/texts.h"

namespace ruvex::text {

inline constexpr TextId kPreferences = 2;
inline constexpr TextId kRoutesWithStatistics = 4;
inline constexpr TextId kClearResetsTime = 5;
inline constexpr TextId kGo = 6;
inline constexpr TextId kMenu = 7;
inline constexpr TextId kStationAutoFill = 8;
inline constexpr TextId kStationClosed = 9;          // "The %s station is closed on selected period"
inline constexpr TextId kPathNotComputed = 10;       // "The path could not be computed"
inline constexpr TextId kUnknownStation = 11;        // "%s station\r\nis unknown"
inline constexpr TextId kDeparture = 12;             // argument of 9, 11 and 37
inline constexpr TextId kArrival = 13;               // argument of 9, 11 and 37
inline constexpr TextId kShortestRoute = 14;
inline constexpr TextId kFewestConnections = 15;
inline constexpr TextId kAt = 16;                    // "At "
inline constexpr TextId kTake = 17;                  // "Take "
inline constexpr TextId kCredits = 18;               // the about box's credits, four "%s"
inline constexpr TextId kDirection = 19;
inline constexpr TextId kProductLine = 20;           // "Subway route calculator"
inline constexpr TextId kGetOffAt = 21;
inline constexpr TextId kConnectAt = 22;
inline constexpr TextId kWalkTo = 23;
inline constexpr TextId kTimeAbout = 24;
inline constexpr TextId kLimitedHours = 25;          // "(limited operating hours)"
inline constexpr TextId kStationsCount = 26;         // " station(s) - "
inline constexpr TextId kConnectionsCount = 27;      // " connection(s)"
inline constexpr TextId kMinutes = 28;               // " min"
inline constexpr TextId kAfterTake = 36;               // after a "Take " row's line name
inline constexpr TextId kNoStationEntered = 37;      // "You did not enter\r\n%s station"
inline constexpr TextId kError = 38;                 // heading of every error box
inline constexpr TextId kContactsHint = 41;          // how to tag a contact's note
inline constexpr TextId kCannotSaveNetwork = 42;
inline constexpr TextId kConnectionProblem = 43;
inline constexpr TextId kNotANetworkFile = 44;       // "It's not a Ruvex file\r\n[%s]"
inline constexpr TextId kFirstAuthor = 45;           // 45 to 48: the arguments of kCredits
inline constexpr TextId kFirstAuthorContact = 46;
inline constexpr TextId kSecondAuthor = 47;
inline constexpr TextId kSecondAuthorContact = 48;
inline constexpr TextId kConfirmDelete = 49;         // "Do you want to delete\r\n\"%s\" ?"
inline constexpr TextId kNotFoundOnServer = 50;      // "[%s]\r\nis not found !"
inline constexpr TextId kServerBusy = 51;
inline constexpr TextId kStatisticsLead = 32812;
inline constexpr TextId kLastNameColumn = 32813;
inline constexpr TextId kFirstNameColumn = 32814;
inline constexpr TextId kStationColumn = 32815;
inline constexpr TextId kAbout = 32818;
inline constexpr TextId kNetwork = 32819;
inline constexpr TextId kLines = 32821;
inline constexpr TextId kOptions = 32822;
inline constexpr TextId kVersion = 32823;
inline constexpr TextId kSendComments = 32824;
inline constexpr TextId kSubscribe = 32825;
inline constexpr TextId kDayNames = 32828;
inline constexpr TextId kPlacesOfInterest = 32831;
// The pieces that end route rows (empty in English).
inline constexpr TextId kAfterAt = 32832;
inline constexpr TextId kAfterWalkTo = 32833;
inline constexpr TextId kAfterDirection = 32834;
inline constexpr TextId kAfterConnectAt = 32835;
inline constexpr TextId kAfterGetOffAt = 32836;
inline constexpr TextId kExit = 32839;
inline constexpr TextId kColourColumn = 32840;
inline constexpr TextId kTypeColumn = 32841;
inline constexpr TextId kFileColumn = 32842;
inline constexpr TextId kDateColumn = 32843;
inline constexpr TextId kKbColumn = 32844;
inline constexpr TextId kGroupsColumn = 32845;
inline constexpr TextId kOk = 32847;
inline constexpr TextId kCancel = 32848;
inline constexpr TextId kClear = 40007;
inline constexpr TextId kContacts = 40008;
inline constexpr TextId kBeam = 40013;
inline constexpr TextId kReceive = 40014;
inline constexpr TextId kCopyNetworkFiles = 40015;   // the empty catalogue's advice
inline constexpr TextId kSelect = 40017;
inline constexpr TextId kCloseOpen = 40020;
inline constexpr TextId kCalendar = 40021;
inline constexpr TextId kDetails = 40022;
inline constexpr TextId kCopy = 40023;
inline constexpr TextId kDelete = 40024;
inline constexpr TextId kUpdate = 40026;
inline constexpr TextId kUpdateAll = 40027;
inline constexpr TextId kBack = 40029;               // the way back: the return trip, the reversed list

}  // namespace ruvex::text
