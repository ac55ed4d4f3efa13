// The stations of a line: the rows of a public line as a track, reversing
// them, and the dialog's commands.
#include "browse/line_stations.h"

#include <algorithm>

#include "browse/browse_dialog.h"
#include "browse/lines_browser.h"
#include "network/network.h"
#include "network/service.h"
#include "platform/ui_loop.h"
#include "resources/browse_resources.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "shell/menu_texts.h"
#include "stations/line_images.h"
#include "stations/station_fields.h"
#include "texts/texts.h"

namespace ruvex {
namespace {

// Shows one public line as a track of stations. LineStationRows walks the line's records and uses
// MergePair to join an outward record with the return record right after it. BuildLineStationRows
// adds header and note and turns positions into images, and FillLineStations puts the result in
// the list. The dialog's commands then reverse the list, hand the selected station to the main
// dialog, or ask for its details through next_, which is followed once the dialog has closed.
bool InService(int k) { return k >= 0 && k < net.lineCount && IsLineInService(LineId(uint8_t(k))); }

int PositionCount(const Line& line) { return std::min(int(line.stationCount), kLineStationCapacity); }

// A one-way pair merged: the outward record's stations in order, the return
// record's (which runs the other way) put in where they leave the outward
// path, each station served both ways once.
void MergePair(const Line& out, const Line& back, bool first, std::vector<LineStationRow>& rows) {
  const size_t start = rows.size();
  int limit = PositionCount(back);
  // Reads the return record backwards, which is outward order. When from is below downTo it adds
  // nothing.
  auto addBack = [&](int from, int downTo) {
    for (int p = from; p >= downTo; --p)
      if (IsStop(back.stations[size_t(p)])) rows.push_back({back.stations[size_t(p)], RowPosition::ReturnOnly});
  };
  // Outward A B C D with return D X B A gives A, B, C as outward only, X as return only, then D.
  // The match for D lies at index 0, so X at index 1 is put in just before it; finally A becomes
  // First and D Last.
  for (int m = 0; m < PositionCount(out); ++m) {
    const int16_t s = out.stations[size_t(m)];
    if (!IsStop(s)) continue;
    int t = limit - 1;
    while (t >= 0 && back.stations[size_t(t)] != s) --t;
    if (t >= 0) {
      addBack(limit - 1, t + 1);
      rows.push_back({s, RowPosition::Both});
      // Later matches must lie before this one in the return record, so no position of it is used
      // twice.
      limit = t;
    } else {
      rows.push_back({s, RowPosition::OutwardOnly});
    }
  }
  addBack(limit - 1, 0);
  // With no row added, rows.back() would mark a row of an earlier record, or read an empty vector.
  if (rows.size() == start) return;
  if (first) rows[start].position = RowPosition::First;
  rows.back().position = RowPosition::Last;
}

// Whether a station link leads to the station from a line (what makes its
// row bold when the network has sites).
std::vector<bool> LinkedTargets() {
  std::vector<bool> linked(size_t(net.stationCount), false);
  if (net.siteCount <= 0 || net.lineCount <= 0) return linked;
  const int begin = std::clamp(int(net.lines[size_t(net.lineCount - 1)].connEnd), 0, net.connectionCount);
  const int end = std::min(net.connectionCount, int(net.connections.size()));
  for (int c = begin; c < end; ++c) {
    const Connection& link = net.connections[size_t(c)];
    if (link.fromIndex != 255 && IsStop(link.toStation.value)) linked[size_t(link.toStation.value)] = true;
  }
  return linked;
}

// Stations served by two or more public lines.
std::vector<bool> ConnectionStations() {
  std::vector<int> lastLine(size_t(net.stationCount), -1);
  std::vector<bool> connection(size_t(net.stationCount), false);
  for (int k = 0; k < net.lineCount; ++k) {
    const Line& line = net.lines[size_t(k)];
    for (int p = 0; p < PositionCount(line); ++p) {
      const int16_t s = line.stations[size_t(p)];
      // Several records can carry the same public line number; comparing with the last number seen
      // keeps a line's own records from counting as a connection.
      if (!IsStop(s) || lastLine[size_t(s)] == line.lineNumber) continue;
      if (lastLine[size_t(s)] != -1) connection[size_t(s)] = true;
      lastLine[size_t(s)] = line.lineNumber;
    }
  }
  return connection;
}

// Swaps the track images that trade places when the list is turned round, so reversing twice
// restores them. Images outside the pairs, such as 2 and 3, stay as they are.
int MirrorImage(int image) {
  switch (image) {
    case 0: return 4;
    case 4: return 0;
    case 1: return 5;
    case 5: return 1;
    case 6: return 8;
    case 8: return 6;
    case 7: return 9;
    case 9: return 7;
    default: return image;
  }
}

bool IsHeaderImage(int image) { return image >= kTrackFirstGroupImage && image < kTrackHouseImage; }

}  // namespace

std::vector<LineStationRow> LineStationRows(int n) {
  std::vector<LineStationRow> rows;
  uint8_t previousKind = 0;
  // Starting at index n and stopping at the first higher number relies on two things: records are
  // sorted by line number, and no record of line n stands before index n.
  for (int j = std::max(n, 0); j < net.lineCount; ++j) {
    const Line& line = net.lines[size_t(j)];
    if (line.lineNumber > n) break;
    if (line.lineNumber < n || line.stationCount < 2 || !InService(j)) continue;
    bool first = true;
    const uint8_t kind = line.kind;
    const bool continues = (IsOneWay(kind) && KindLevel(kind) == 0 && previousKind == 0) ||
                           (kind == 0 && IsOneWay(previousKind) && KindLevel(previousKind) == 0);
    if (!rows.empty() && continues) {
      // The continuing record is expected to begin at the station where the one before ended, so
      // that row is dropped and listed again. A B C followed by C D gives A, B, C, D, and clearing
      // first keeps C from being marked as a new start.
      rows.pop_back();
      first = false;
    }
    // The return half must belong to the same public line.
    if (j + 1 < net.lineCount && InService(j + 1) && IsOneWayOut(kind) &&
        IsOneWayBack(net.lines[size_t(j + 1)].kind) && net.lines[size_t(j + 1)].lineNumber == n) {
      MergePair(line, net.lines[size_t(j + 1)], first, rows);
      previousKind = net.lines[size_t(j + 1)].kind;
      // The merge has used up the return record; without this step the loop would list it a second
      // time.
      ++j;
      continue;
    }
    const int last = PositionCount(line) - 1;
    for (int l = 0; l <= last; ++l) {
      const int16_t s = line.stations[size_t(l)];
      if (!IsStop(s)) continue;
      RowPosition position = RowPosition::Both;
      if (l == 0 && first) position = RowPosition::First;
      else if (l == last) position = RowPosition::Last;
      else if (IsOneWayOut(kind) && l > 0) position = RowPosition::OutwardOnly;
      rows.push_back({s, position});
    }
    previousKind = kind;
  }
  return rows;
}

int LineStationImage(RowPosition position, bool connection) {
  int image = kTrackBothImage;
  switch (position) {
    case RowPosition::ReturnOnly: image = kTrackUpImage; break;
    case RowPosition::OutwardOnly: image = kTrackDownImage; break;
    case RowPosition::First: image = kTrackFirstImage; break;
    case RowPosition::Last: image = kTrackLastImage; break;
    case RowPosition::Both: break;
  }
  return image + (connection ? 1 : 0);
}

std::vector<ListRow> BuildLineStationRows(int a) {
  std::vector<ListRow> rows;
  if (a < 0 || a >= net.lineCount) return rows;
  const Line& given = net.lines[size_t(a)];
  auto add = [&](WideText text, int image, int32_t value, bool bold) {
    AddListRow(rows, std::move(text), image, value, bold);
  };
  if (given.groupNameOffset != 0) {
    const WideText group = PoolText(given.groupNameOffset);
    // The first character of a group name picks the picture and is not shown: with at least three
    // pictures, "2North" uses the one at offset 2 and shows "North". A character that is no valid
    // picture digit falls back to offset 0.
    const int digit = group.empty() ? 0 : int(group[0]) - '0';
    add(group.empty() ? group : group.substr(1),
        kTrackFirstGroupImage + (digit >= 0 && digit < kGroupPictureCount ? digit : 0), -1, false);
  }
  // Header and note rows carry the value -1, since they stand for no station.
  if (LineHasNote(LineId(uint8_t(a)))) add(LineNote(LineId(uint8_t(a))), kTrackBlankImage, -1, false);
  const std::vector<bool> connection = ConnectionStations();
  const std::vector<bool> linked = LinkedTargets();
  for (const LineStationRow& r : LineStationRows(given.lineNumber)) {
    const size_t s = size_t(r.station);
    const bool bold = (s < net.stationSiteMark.size() && net.stationSiteMark[s] == 16) || linked[s];
    const WideText name(net.stationNames[s]);
    if (name.empty()) add(WideText(), kTrackUpImage, r.station, bold);
    else add(name, LineStationImage(r.position, connection[s]), r.station, bold);
  }
  return rows;
}

void ReverseLineStations(Dialog& dialog) {
  auto* list = dialog.ItemAs<ListView>(kLineStationsList);
  if (!list) return;
  std::vector<ListRow> rows = list->rows();
  // A group header keeps its place on top; the rows after it turn round.
  const size_t start = !rows.empty() && IsHeaderImage(rows[0].image) ? 1 : 0;
  std::reverse(rows.begin() + ptrdiff_t(start), rows.end());
  for (size_t i = start; i < rows.size(); ++i) rows[i].image = MirrorImage(rows[i].image);
  list->SetRedraw(false);
  list->DeleteAllRows();
  int selected = -1;
  for (ListRow& row : rows) {
    // Must be read before the row is moved into the list.
    const bool wasSelected = row.selected();
    const int index = list->AppendRow(std::move(row));
    if (wasSelected) selected = index;
  }
  if (selected >= 0) list->SelectRow(selected);
  list->SetRedraw(true);
  list->Invalidate();
}

void FillLineStations(Dialog& dialog, int line) {
  auto* list = dialog.ItemAs<ListView>(kLineStationsList);
  // currentLine can be negative after a group was opened or closed in the lines browser; the list
  // is then left as it is.
  if (!list || line < 0 || line >= net.lineCount) return;
  list->SetRedraw(false);
  SetFittedText(dialog, kLineHeader, LineName(LineId(uint8_t(line))));
  const LineColour c = LineColours(LineId(uint8_t(line)));
  if (Control* header = dialog.Item(kLineHeader))
    header->SetColours(Colour{c.text, c.text, c.text}, Colour{c.red, c.green, c.blue});
  list->DeleteAllRows();
  for (ListRow& row : BuildLineStationRows(line)) list->AppendRow(std::move(row));
  list->SetRedraw(true);
  list->Invalidate();
  if (list->RowCount() > 0) list->SelectRow(0);
  browseState.currentLine = int16_t(line);
  dialog.SetFocus(list);
}

LineStationsDialog::LineStationsDialog(Dialog& main) : Dialog(kLineStationsDialog), main_(main) {}

bool LineStationsDialog::OnInit() {
  // Comes before OpenBrowseDialog, which hands trackImages to the list.
  BuildTrackImages();
  ListView* list = nullptr;
  if (!OpenBrowseDialog(*this, kBrowseSoftKeyBar, kBrowseMenuTexts, kLineStationsList, &trackImages, list)) return true;
  LayoutDialog(*this);
  ApplyDialogFont(*this);
  if (!list) return true;
  FillLineStations(*this, browseState.currentLine);
  return false;
}

void LineStationsDialog::OnMenuPopup(Menu& menu) {
  int index = -1, image = -1;
  GetListSelection(*this, kLineStationsList, &index, &image, nullptr);
  // An image number up to 9 is what marks a station row, here and in the Select command. With
  // nothing selected, index stays negative and both commands are disabled.
  const bool station = index >= 0 && image <= 9;
  menu.EnableItem(kBrowseSelectCommand, station);
  menu.EnableItem(kBrowseDetailsCommand, station);
  menu.EnableItem(kBrowseCloseOpenCommand, false);
}

bool LineStationsDialog::OnCommand(int id, int notification) {
  if (notification != notify::kNone) return false;
  switch (id) {
    case kActionCommand:
    case kBrowseDetailsCommand: {
      int index = -1;
      WideText text;
      GetListSelection(*this, kLineStationsList, &index, nullptr, &text);
      if (index <= 0) return true;
      browseState.detailsRequestText = text;
      next_ = BrowseView::StationDetails;
      EndDialog(id);
      return true;
    }
    case kBrowseSelectCommand: {
      int index = -1, image = -1;
      WideText text;
      GetListSelection(*this, kLineStationsList, &index, &image, &text);
      if (index < 0 || image > 9) return true;
      // The station goes into a field of the main dialog, not of this one.
      fields::ReplaceCurrentSegment(main_, text);
      browseState.stationSelectedFlag = true;
      EndDialog(id);
      return true;
    }
    case kBrowseBackCommand:
      // This command does not close the dialog: it turns the track round and leaves next_ alone.
      ReverseLineStations(*this);
      return true;
    case 40011:
    case kBackCommand:
    case 40008:
      // Cleared so that a Select from an earlier opening does not linger in the shared state.
      browseState.stationSelectedFlag = false;
      EndDialog(id);
      return true;
  }
  return false;
}

}  // namespace ruvex
