// The two station fields of the main dialog (1005 departure, 1006 arrival):
// the segment at the caret, the full station list 1035 and the matching
// list 1034 shown while a field is edited, auto-fill, replacing the segment
// by a chosen station, the reset of the fields and their shared history.
#pragma once
#include <cstdint>
#include <string>

#include "network/network_loader.h"
#include "platform/dialog.h"
#include "platform/wide_text.h"

namespace ruvex::fields {

inline constexpr int kDepartureField = 1005;
inline constexpr int kArrivalField = 1006;
inline constexpr int kMatchingList = 1034;
inline constexpr int kFullList = 1035;
inline constexpr int kStartPicture = 235;
inline constexpr int kNetworkTitle = 1027;
// Longest segment text looked at; a longer segment is cut for matching and
// still replaced as a whole.
inline constexpr size_t kSegmentMax = 255;
inline constexpr int kHistoryMax = 10;

// The ";" segment around the caret: [start, end) of the text, where end is
// one past the text for the last segment.
struct FieldSegment {
  int start = 0;
  int end = 0;
  WideText text;  // at most kSegmentMax characters
};

struct StationFieldState {
  // The station name most recently written into a field by auto-fill (one
  // value for both fields, never cleared while the program runs).
  WideText lastAutoFilledName;
  // True while the fields write their own texts: the edit changes that
  // those writes report are not handled as typing.
  bool writingField = false;
};
extern StationFieldState stationFieldState;
inline WideText& lastAutoFilledName = stationFieldState.lastAutoFilledName;

// The field's whole text ("" when the dialog has no such field).
WideText FieldText(Dialog& dialog, int field);
FieldSegment CurrentSegment(Dialog& dialog, int field, const WideText& text);
FieldSegment CurrentSegment(Dialog& dialog, int field);

// A field received the focus: fills the full list when it is not filled
// for the loaded network, makes it focusedField and updates its list.
void OnFieldFocused(Dialog& main, int field);
// Every edit change of a field (changes the fields make themselves are not
// handled again).
void OnFieldEdited(Dialog& main, int field);
void UpdateStationList(Dialog& main, int field);
void AutoFillStation(Dialog& main, int field);
// The station list brought up to date for the segment at the caret (the
// caret may have moved since the last edit), without completing a name.
void RefreshStationList(Dialog& main, int field);

// Replaces the segment at the caret of focusedField by the chosen text and
// shows the start panel again.
void ReplaceCurrentSegment(Dialog& main, WideView chosen);
// The same with the text of the item of list 1034 or 1035 under the last
// pointer position. A point on no item changes nothing; returns whether an
// item was taken.
bool ReplaceCurrentSegmentFromList(Dialog& main, int listId);
// Notifications of 1034 and 1035: a tap takes the item under it.
void OnStationListNotified(Dialog& main, int listId, int notification);

void ResetStationFields(Dialog& main, bool clear);
// After a route search: each field's text to the top of both history
// lists (arrival first, then departure), at most ten entries.
void UpdateFieldHistory(Dialog& main);

// Fills the full station list of the loaded network.
void FillFullList(Dialog& main);
bool FullListFilled();

// The full station list as the network loader fills it; each item's value
// is its StationId.
class StationTreeView : public StationTreeSink {
 public:
  explicit StationTreeView(TreeView& tree) : tree_(tree) {}
  void SetRedraw(bool on) override;
  void RemoveAll() override;
  intptr_t InsertRoot(const WideText& text, uint32_t state, uint32_t stateMask) override;

 private:
  TreeView& tree_;
  intptr_t next_ = 0;
};

// Tests: lastAutoFilledName empty.
void ResetStationFieldState();

}  // namespace ruvex::fields
