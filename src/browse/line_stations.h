// The stations of a line (dialog 123): the stations of one public line in
// riding order, drawn as a track (end discs, arrows for the directions that
// serve a station, a red square where other lines can be reached), under a
// header in the line's colours; the list can be reversed.
#pragma once
#include <cstdint>
#include <vector>

#include "browse/browse_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"

namespace ruvex {

// Where a station row stands on the line.
enum class RowPosition : uint8_t {
  Last = 4,
  First = 5,
  Both = 3,
  OutwardOnly = 7,  // only in the first direction of a one-way pair
  ReturnOnly = 8,   // only in the return direction
};

struct LineStationRow {
  int16_t station = -1;
  RowPosition position = RowPosition::Both;
  bool operator==(const LineStationRow&) const = default;
};

// The station rows of public line n in service at the selected day and
// hour: records that continue the one before are joined, a one-way pair is
// merged into one list.
std::vector<LineStationRow> LineStationRows(int publicLine);

// The image of a station row in trackImages, with the red square when the
// station is served by two or more public lines.
int LineStationImage(RowPosition position, bool connection);

// The rows of list 1028 for line record `line`: the group header, the note,
// then the stations (bold where a place of interest is reached).
std::vector<ListRow> BuildLineStationRows(int line);

// Reverses the rows after the group header, each image swapped with its
// mirror.
void ReverseLineStations(Dialog& dialog);

// Fills the header and the list for `line` and sets currentLine to it.
void FillLineStations(Dialog& dialog, int line);

class LineStationsDialog : public Dialog {
 public:
  explicit LineStationsDialog(Dialog& main);
  bool OnInit() override;
  bool OnCommand(int id, int notification) override;
  void OnMenuPopup(Menu& menu) override;
  BrowseView next() const { return next_; }

 private:
  Dialog& main_;
  BrowseView next_ = BrowseView::None;
};

}  // namespace ruvex
