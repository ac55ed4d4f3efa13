// The station fields: caret segment, station lists, auto-fill, replacing
// the segment, reset and history.
#include "stations/station_fields.h"

#include <algorithm>

#include "network/network.h"
#include "platform/controls.h"
#include "platform/text_services.h"
#include "platform/ui_loop.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "shell/settings.h"
#include "stations/station_match_index.h"
#include "stations/station_matching.h"

namespace ruvex::fields {

StationFieldState stationFieldState;

namespace {

// Room for the decomposed segment; a longer decomposition keeps the segment
// as typed (the comparison treats both forms alike).
constexpr size_t kKeyCapacity = 500;

bool& writingField = stationFieldState.writingField;

struct WritingField {
  WritingField() : was(writingField) { writingField = true; }
  ~WritingField() { writingField = was; }
  bool was;
};

ComboBox* Field(Dialog& dialog, int field) { return dialog.ItemAs<ComboBox>(field); }
TreeView* Tree(Dialog& dialog, int list) { return dialog.ItemAs<TreeView>(list); }

bool AutoFillOn() { return (options.flags & StationAutoFill) != 0; }

int Stations() { return std::min<int>(net.stationCount, int(net.stationNames.size())); }

uint32_t SiteMark(int station) {
  return size_t(station) < net.stationSiteMark.size() ? uint32_t(net.stationSiteMark[size_t(station)]) : 0;
}

// Writes a field's text with the station-field rule (a final ";") and puts
// the selection where given (clamped to the new text).
void WriteField(Dialog& main, int field, WideView text, int selStart, int selEnd) {
  WritingField writing;
  SetFittedText(main, field, text);
  if (ComboBox* combo = Field(main, field)) combo->SetEditSelection(selStart, selEnd);
}

// The text with [start, end) replaced; `end` past the text keeps nothing
// after the segment.
WideText Spliced(const WideText& text, const FieldSegment& segment, WideView insert) {
  WideText result = text.substr(0, size_t(segment.start));
  result += insert;
  if (size_t(segment.end) < text.size()) result += text.substr(size_t(segment.end));
  return result;
}

void RebuildMatchingList(Dialog& main, const WideText& segment) {
  TreeView* list = Tree(main, kMatchingList);
  if (!list) return;
  list->Show(false);
  list->SetRedraw(false);
  list->DeleteAll();
  WideText decomposed = CanonicalDecomposition(segment);
  const StationKey key = MakeStationKey(decomposed.size() <= kKeyCapacity ? decomposed : segment);
  const int n = int(segment.size());
  const int total = Stations();
  for (int s = 0; s < total; ++s) {
    if (StationNameHasPiece(s, key, n)) {
      uint32_t mark = SiteMark(s);
      list->InsertRoot(net.stationNames[size_t(s)], mark, mark, s);
    }
  }
  list->Show(true);
  list->SetRedraw(true);
  list->Invalidate();
}

}  // namespace

void StationTreeView::SetRedraw(bool on) {
  tree_.SetRedraw(on);
  if (on) tree_.Invalidate();
}

void StationTreeView::RemoveAll() {
  tree_.DeleteAll();
  next_ = 0;
}

intptr_t StationTreeView::InsertRoot(const WideText& text, uint32_t state, uint32_t stateMask) {
  return tree_.InsertRoot(text, state, stateMask, next_++);
}

WideText FieldText(Dialog& dialog, int field) {
  ComboBox* combo = Field(dialog, field);
  return combo ? combo->text() : WideText();
}

FieldSegment CurrentSegment(Dialog& dialog, int field, const WideText& text) {
  const int length = int(text.size());
  EditSelection selection;
  if (ComboBox* combo = Field(dialog, field)) selection = combo->editSelection();
  int start = std::clamp(selection.start, 0, length);
  int end = std::clamp(selection.end, 0, length);
  if (end < start) end = start;
  // Back to the character after the previous ";" (or the start of the text).
  while (start > 0 && text[size_t(start - 1)] != u';') --start;
  while (end < length && text[size_t(end)] != u';') ++end;
  if (end == length) ++end;  // the last segment ends one past the text
  FieldSegment segment;
  segment.start = start;
  segment.end = end;
  segment.text = text.substr(size_t(start), std::min<size_t>(size_t(std::min(end, length) - start), kSegmentMax));
  return segment;
}

FieldSegment CurrentSegment(Dialog& dialog, int field) {
  return CurrentSegment(dialog, field, FieldText(dialog, field));
}

bool FullListFilled() { return !net.stationTreeItem.empty() && net.stationTreeItem[0] != 0; }

void FillFullList(Dialog& main) {
  TreeView* tree = Tree(main, kFullList);
  if (!tree) return;
  StationTreeView sink(*tree);
  FillStationTree(sink);
}

void OnFieldFocused(Dialog& main, int field) {
  if (!FullListFilled()) FillFullList(main);
  focusedField = field;
  if (writingField) return;
  UpdateStationList(main, field);
}

void OnFieldEdited(Dialog& main, int field) {
  if (writingField) return;
  UpdateStationList(main, field);
}

namespace {

struct AutoFillCandidate {
  int station = -1;  // -1: no stations
  bool begins = false;  // its name begins with the segment
};

// On names in ascending order: the first name that begins with the
// segment, else the name after which the segment would stand (station 0
// when it stands before all).
AutoFillCandidate FindAutoFillCandidate(const WideText& segment) {
  AutoFillCandidate result;
  const int total = Stations();
  if (total == 0) return result;
  WideText key = CanonicalDecomposition(segment);
  if (key.size() > kKeyCapacity) key = segment;
  const int n = int(segment.size());
  result.station = 0;
  for (int s = 0; s < total; ++s) {
    const WideView name = net.stationNames[size_t(s)];
    int c = CompareStationNames(key.data(), int(key.size()), name.data(), std::min(n, int(name.size())));
    if (c > 0) {
      result.station = s;
    } else if (c == 0) {
      result.station = s;
      result.begins = true;
      break;
    }
  }
  return result;
}

// Selects the station's item in the full list, drop-highlights it and makes
// it the first visible item.
void ScrollFullListTo(Dialog& main, int station) {
  TreeView* tree = Tree(main, kFullList);
  if (!tree || station < 0 || size_t(station) >= net.stationTreeItem.size()) return;
  TreeItemHandle item = net.stationTreeItem[size_t(station)];
  if (!tree->Item(item)) return;
  tree->Select(item);
  tree->SetDropHighlight(item);
  tree->SetFirstVisible(item);
}

// The list a segment shows: the full list scrolled to the auto-fill
// candidate, or the rebuilt matching list. Completes the name only when
// asked.
void ShowListFor(Dialog& main, int field, bool complete) {
  FieldSegment segment = CurrentSegment(main, field);
  int show = kFullList;
  if (segment.text.size() < 3 || AutoFillOn()) {
    if (complete) AutoFillStation(main, field);
    else if (!segment.text.empty()) ScrollFullListTo(main, FindAutoFillCandidate(segment.text).station);
  } else {
    RebuildMatchingList(main, segment.text);
    show = kMatchingList;
  }
  ShowMainResultPane(main, show, -1);
}

}  // namespace

void UpdateStationList(Dialog& main, int field) { ShowListFor(main, field, true); }

void RefreshStationList(Dialog& main, int field) { ShowListFor(main, field, false); }

void AutoFillStation(Dialog& main, int field) {
  const WideText text = FieldText(main, field);
  const FieldSegment segment = CurrentSegment(main, field, text);
  if (segment.text.empty()) return;
  const AutoFillCandidate candidate = FindAutoFillCandidate(segment.text);
  if (candidate.station < 0) return;

  const int n = int(segment.text.size());
  const WideView name = net.stationNames[size_t(candidate.station)];
  // A name shorter than the segment only compares equal by ignoring what
  // the user typed beyond it (blanks, punctuation): that is kept as typed.
  if (candidate.begins && n > 2 && AutoFillOn() && name != lastAutoFilledName && int(name.size()) >= n) {
    const WideText completed(name);  // the write below may not touch the name
    WriteField(main, field, Spliced(text, segment, completed), segment.start + n,
               segment.start + int(completed.size()));
    lastAutoFilledName = completed;
  }
  ScrollFullListTo(main, candidate.station);
}

namespace {

// Writes the text with the segment replaced by the chosen one; the caret
// goes after the chosen text and its ";".
void WriteChosen(Dialog& main, int field, const WideText& text, const FieldSegment& segment, WideView chosen) {
  WideText replaced = Spliced(text, segment, chosen);
  int caret = segment.start + int(chosen.size());
  if (!replaced.empty() && replaced.back() != u';') replaced.push_back(u';');
  if (size_t(caret) < replaced.size() && replaced[size_t(caret)] == u';') ++caret;
  WriteField(main, field, replaced, caret, caret);
}

}  // namespace

void ReplaceCurrentSegment(Dialog& main, WideView chosen) {
  const int field = focusedField;
  const WideText text = FieldText(main, field);
  WriteChosen(main, field, text, CurrentSegment(main, field, text), chosen);
  ShowMainResultPane(main, -1, -1);
}

namespace {

// A tap took the focus into a station list; typing goes on in the field.
void GiveFocusBack(Dialog& main, int field) {
  Control* c = main.Item(field);
  if (!c || main.focus() == c) return;
  WritingField writing;  // a focus given back, not a field being entered
  main.SetFocus(c);
}

}  // namespace

bool ReplaceCurrentSegmentFromList(Dialog& main, int listId) {
  TreeView* tree = Tree(main, listId);
  if (!tree) return false;
  Rect window = tree->WindowRect();
  Point pointer = LastPointerPosition();
  TreeItemHandle hit = tree->HitTest(Point{pointer.x - window.left, pointer.y - window.top});
  const int field = focusedField;
  if (hit == kNoTreeItem) {
    GiveFocusBack(main, field);
    return false;
  }
  tree->SetDropHighlight(hit);
  WideText chosen = tree->Item(hit)->text;
  const WideText text = FieldText(main, field);
  WriteChosen(main, field, text, CurrentSegment(main, field, text), chosen);
  GiveFocusBack(main, field);
  ShowMainResultPane(main, -1, -1);
  return true;
}

void OnStationListNotified(Dialog& main, int listId, int notification) {
  if (notification == notify::kClicked && (listId == kMatchingList || listId == kFullList))
    ReplaceCurrentSegmentFromList(main, listId);
}

void ResetStationFields(Dialog& main, bool clear) {
  if (focusedField == kDepartureField && main.Item(kStartPicture)) main.SetFocus(kStartPicture);
  if (clear) {
    WritingField writing;
    SetFittedText(main, kDepartureField, u"");
    SetFittedText(main, kArrivalField, u"");
  }
  ShowMainResultPane(main, -1, -1);
  SetFittedText(main, kNetworkTitle, net.networkTitle);
}

void UpdateFieldHistory(Dialog& main) {
  ComboBox* departure = Field(main, kDepartureField);
  ComboBox* arrival = Field(main, kArrivalField);
  if (!departure || !arrival) return;
  for (ComboBox* field : {arrival, departure}) {
    const WideText text = field->text();
    int at = field->FindStringExact(-1, text);
    if (at >= 0) {
      WritingField writing;
      departure->DeleteString(at);
      arrival->DeleteString(at);
      const int end = int(text.size());
      field->SetTextAndSelection(text, end, end);  // typing goes on after it
    }
    departure->InsertString(0, text);
    arrival->InsertString(0, text);
  }
  for (ComboBox* list : {departure, arrival})
    while (list->Count() > kHistoryMax) list->DeleteString(list->Count() - 1);
}

void ResetStationFieldState() { stationFieldState = {}; }

}  // namespace ruvex::fields
