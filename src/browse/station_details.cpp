// The station details: the items, their collectors, the rows made from
// them, the ride details and the dialog's commands.
#include "browse/station_details.h"

#include <algorithm>
#include <span>

#include "browse/browse_dialog.h"
#include "browse/lines_browser.h"
#include "contacts/contact_entry.h"
#include "contacts/contact_lists.h"
#include "network/network.h"
#include "platform/fonts.h"
#include "platform/ui_loop.h"
#include "resources/browse_resources.h"
#include "route/route_description.h"
#include "route/route_search.h"
#include "shell/layout.h"
#include "shell/main_hooks.h"
#include "shell/menu_texts.h"
#include "stations/line_images.h"
#include "stations/station_fields.h"
#include "stations/station_matching.h"
#include "texts/text_ids.h"
#include "texts/texts.h"

namespace ruvex {

// Collects what belongs to a station, a contact or a ride in detailItems and turns it into the
// rows of the details dialog. BuildStationDetails and BuildLegDetails empty the table and fill it,
// the former through the collectors, and AddDetailItem refuses duplicates and bad references.
// RenderDetails then reads the table kind by kind, so the order of the rows is set there and not
// by the collecting. The station text resolver writes to the shared stationCandidates, so code
// that walks them while resolving other texts has to copy or restore them. DetailsDialog picks the
// builder, shows the result and names the next view.
DetailItems detailItems;

namespace {

// The font the wrapped rows are measured in: the list's, while a details
// dialog is open.
FontHandle detailsFont = kNoFont;

// The station links: the connections after those of the last line record.
std::pair<int, int> LinkRange() {
  // Without a line record there is no connEnd to start from, so the range is empty.
  if (net.lineCount <= 0) return {0, 0};
  const int begin = std::clamp(int(net.lines[size_t(net.lineCount - 1)].connEnd), 0, net.connectionCount);
  // With a last connEnd of 900 and 940 connections, the links are 900 to 939. The end is also held
  // to the size of the vector, as callers index it directly.
  return {begin, std::min(net.connectionCount, int(net.connections.size()))};
}

bool LineServes(const Line& line, int16_t d) {
  // The stored count may not run past the fixed station array.
  const int count = std::min(int(line.stationCount), kLineStationCapacity);
  for (int p = 0; p < count; ++p)
    if (line.stations[size_t(p)] == d) return true;
  return false;
}

bool OnSomeLine(int16_t d) {
  for (int k = 0; k < net.lineCount; ++k)
    if (LineServes(net.lines[size_t(k)], d)) return true;
  return false;
}

int16_t LinkTarget(int32_t link) { return net.connections[size_t(link)].toStation.value; }

// Two links are the same when they lead to the same station, and two line records when they share
// a name, so each target or line name gets one item. Both references index net here and must have
// been range checked before.
bool SameItem(const DetailItem& item, DetailKind kind, int32_t reference) {
  if (item.kind != kind) return false;
  switch (kind) {
    case DetailKind::LinkItem:
      return LinkTarget(item.reference) == LinkTarget(reference);
    case DetailKind::LineItem:
      return net.lines[size_t(item.reference)].nameOffset == net.lines[size_t(reference)].nameOffset;
    default:
      return item.reference == reference;
  }
}

bool IsSiteIndex(int32_t site) { return site >= 0 && site < net.siteCount && size_t(site) < net.siteStations.size(); }

WideText Trimmed(WideView text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == u' ' || text[begin] == u'\t' || text[begin] == u'\r' || text[begin] == u'\n'))
    ++begin;
  while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t' || text[end - 1] == u'\r' || text[end - 1] == u'\n'))
    --end;
  return WideText(text.substr(begin, end - begin));
}

void AddRow(DetailRows& out, WideText text, int image, int32_t value) {
  ListRow row;
  row.cells = {std::move(text)};
  row.image = image;
  row.value = value;
  out.rows.push_back(std::move(row));
}

void AddWrappedRow(DetailRows& out, WideView text, int image, int32_t value) {
  const auto measure = [](WideView piece) { return MeasureTextWidth(detailsFont, piece); };
  // The pieces share one image and value, so a wrapped text behaves the same whichever of its rows
  // is selected.
  for (WideText& piece : WrapRowText(text, wrapWidth, measure)) AddRow(out, std::move(piece), image, value);
}

WideText NameOf(int16_t station) { return IsStop(station) ? WideText(StationName(StationId(station))) : WideText(); }

// The stations a contact entry's station text names, resolved once and kept
// with the entry until the next network load. Only pieces that resolve to
// one station count; the resolver's candidates are left as they were.
const std::array<int16_t, kStationCacheSize>& EntryStations(ContactEntry& entry) {
  auto& cache = entry.stationCache;
  // The first slot tells the state: unknown means not resolved yet, none means resolved without a
  // station, and anything else starts a list that ends with -1.
  if (cache[0] != kStationCacheUnknown) return cache;
  // Callers may be in the middle of working with the candidates, and resolving a piece overwrites
  // them.
  const auto savedStations = stationCandidates;
  const auto savedExtra = candidateExtraTimes;
  int n = 0;
  const WideText& text = entry.stationText;
  size_t at = 0;
  // One slot is held back for the closing -1; stations beyond that are dropped. For "A;B" the
  // pieces start at 0 and 2, and the loop ends once at has passed the end of the text.
  while (at <= text.size() && n < kStationCacheSize - 1) {
    size_t end = text.find(u';', at);
    if (end == WideText::npos) end = text.size();
    WideText piece = Trimmed(WideView(text).substr(at, end - at));
    at = end + 1;
    // A piece naming a contact is no station (and resolving it would read
    // the contact list again while it is being walked).
    if (piece.empty() || piece[0] == u'@') continue;
    int extra = 0;
    const int result = ResolveStationText(piece, extra);
    if (result >= 0) cache[size_t(n++)] = int16_t(result);
  }
  if (n == 0) {
    // Remembers the empty result too, so the text is not resolved again on the next call.
    cache[0] = kStationCacheNone;
  } else {
    cache[size_t(n)] = -1;
  }
  stationCandidates = savedStations;
  candidateExtraTimes = savedExtra;
  return cache;
}

// The row of the main contact list a resolver code names, or -1.
int ContactRowOf(int code) { return code <= ContactResultBase ? ContactResultBase - code : -1; }

}  // namespace

void ResetDetailItems() { detailItems = DetailItems{}; }

// Returns true when the item was added, and false for a bad reference, a duplicate or a full
// table. The range checks have to come first, because SameItem uses the reference as an index into
// net.
bool AddDetailItem(DetailKind kind, int32_t reference) {
  switch (kind) {
    case DetailKind::StationItem:
    case DetailKind::LinkedStationItem:
      if (reference < 0 || reference >= net.stationCount) return false;
      break;
    case DetailKind::LinkItem:
      if (reference < 0 || reference >= int(net.connections.size())) return false;
      break;
    case DetailKind::LineItem:
      if (reference < 0 || reference >= net.lineCount) return false;
      break;
    case DetailKind::SiteTextItem:
      if (!IsSiteIndex(reference)) return false;
      break;
    // Contact rows are not checked here; RenderDetails skips one that has no entry.
    case DetailKind::ContactItem:
      break;
  }
  for (int i = 0; i < detailItems.count; ++i)
    if (SameItem(detailItems.items[size_t(i)], kind, reference)) return false;
  // When the table is full, further items are dropped; the collectors do not look at the result.
  if (detailItems.count >= kMaxDetailItems) return false;
  detailItems.items[size_t(detailItems.count++)] = DetailItem{kind, 0, reference};
  return true;
}

void LinksFromStation(int16_t d) {
  const auto [begin, end] = LinkRange();
  for (int c = begin; c < end; ++c) {
    const Connection& link = net.connections[size_t(c)];
    // Takes the links with fromIndex 255. SiteStationItems and LinksToStation take the rest, so no
    // link is collected by both sides.
    if (link.fromStation.value == d && link.fromIndex == 255) AddDetailItem(DetailKind::LinkItem, c);
  }
}

void LinesThroughStation(int16_t d) {
  int last = 255;
  for (int k = 0; k < net.lineCount; ++k) {
    const Line& line = net.lines[size_t(k)];
    // Skips the further records of the line just added without searching their stations. That
    // works while a line's records lie together; otherwise SameItem still catches records with the
    // same name.
    if (line.lineNumber == last || !LineServes(line, d)) continue;
    AddDetailItem(DetailKind::LineItem, k);
    last = line.lineNumber;
  }
}

void SiteStationItems(int16_t d) {
  if (net.siteCount <= 0) return;
  int site = -1;
  // The first site at the station counts, and a station that is no site adds nothing here.
  for (int i = 0; i < net.siteCount && size_t(i) < net.siteStations.size(); ++i)
    if (net.siteStations[size_t(i)] == d) {
      site = i;
      break;
    }
  if (site < 0) return;
  if (IsSiteIndex(site) && SiteName(site)) AddDetailItem(DetailKind::SiteTextItem, site);
  // A site's station gets a row of its own when at least one line record serves it.
  if (OnSomeLine(d)) AddDetailItem(DetailKind::StationItem, d);
  const auto [begin, end] = LinkRange();
  for (int c = begin; c < end; ++c) {
    const Connection& link = net.connections[size_t(c)];
    if (link.fromStation.value == d && link.fromIndex != 255) AddDetailItem(DetailKind::LinkItem, c);
  }
}

void LinksToStation(int16_t d) {
  if (net.siteCount <= 0) return;
  // Until the first hit the bound lets every link through. A hit lowers it to that link's toLine,
  // and the first link above it ends the walk: after a hit with 3, a link with 7 stops the loop. A
  // matching link placed behind a higher one is therefore not reached.
  int bound = 255;
  const auto [begin, end] = LinkRange();
  for (int c = begin; c < end; ++c) {
    const Connection& link = net.connections[size_t(c)];
    if (link.toLine.value > bound) break;
    if (link.toStation.value == d && link.fromIndex != 255) {
      AddDetailItem(DetailKind::LinkedStationItem, link.fromStation.value);
      bound = link.toLine.value;
    }
  }
}

void ContactsNamingStation(int16_t d, int code) {
  const ContactList list(nullptr);
  // The contact whose details are shown must not list itself. For a station code this is -1, which
  // equals no row.
  const int shown = ContactRowOf(code);
  for (int row = 0; row < list.Count(); ++row) {
    if (row == shown) continue;
    const std::shared_ptr<ContactEntry> entry = list.SharedEntry(row);
    if (!entry) continue;
    for (int16_t s : EntryStations(*entry)) {
      // Both the end of the station list and the mark for no stations stop the search.
      if (s < 0) break;
      if (s == d) {
        AddDetailItem(DetailKind::ContactItem, row);
        break;
      }
    }
  }
}

// Cuts the text at semicolons and line ends, and drops leading spaces, trailing carriage returns
// and empty pieces. "Zoo; Museum\r\n" gives "Zoo" and "Museum".
std::vector<WideText> PlaceTextPieces(WideView text) {
  std::vector<WideText> pieces;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == u' ') ++at;
    if (at >= text.size()) break;
    size_t end = at;
    while (end < text.size() && text[end] != u';' && text[end] != u'\n') ++end;
    WideView piece = text.substr(at, end - at);
    while (!piece.empty() && piece.back() == u'\r') piece.remove_suffix(1);
    if (!piece.empty()) pieces.emplace_back(piece);
    at = end + 1;
  }
  return pieces;
}

void RenderDetails(DetailRows& out, int limitedStation, WideView contactText, WideView title) {
  // A caller that wants no note on limited hours passes -1. The note depends on the asterisk at
  // the end of the station's name.
  if (IsStop(int16_t(limitedStation))) {
    const WideView name = StationName(StationId(int16_t(limitedStation)));
    if (!name.empty() && name.back() == u'*') AddWrappedRow(out, GetText(text::kLimitedHours), kBlankImage, limitedStation);
  }
  const WideText contact = Trimmed(contactText);
  if (!contact.empty()) {
    AddWrappedRow(out, contact, kBlankImage, limitedStation);
    AddRow(out, WideText(), kBlankImage, limitedStation);
  }
  // This is a view of the shared table, so nothing called while rendering may add or reset items.
  const auto items = std::span(detailItems.items.data(), size_t(detailItems.count));
  auto each = [&](DetailKind kind, auto&& add) {
    for (const DetailItem& item : items)
      if (item.kind == kind) add(item.reference);
  };
  // A title that begins with @ leaves out the texts of the sites.
  if (title.empty() || title[0] != u'@') {
    each(DetailKind::SiteTextItem, [&](int32_t site) {
      for (const WideText& piece : PlaceTextPieces(SiteName(site).value_or(WideText())))
        AddWrappedRow(out, piece, kBlankImage, site);
      AddRow(out, WideText(), kBlankImage, site);
    });
  }
  // A station reached on foot, collected itself and linked shows once, in
  // the first of these places.
  std::vector<bool> shown(size_t(net.stationCount), false);
  auto addStation = [&](int16_t s, int image) {
    // The stop test comes first because s is then used as an index into shown.
    if (!IsStop(s) || shown[size_t(s)]) return;
    shown[size_t(s)] = true;
    AddRow(out, NameOf(s), image, s);
  };
  each(DetailKind::LinkItem, [&](int32_t link) { addStation(LinkTarget(link), kStationBarImage); });
  each(DetailKind::StationItem, [&](int32_t s) { addStation(int16_t(s), kStationBarImage); });
  each(DetailKind::LineItem, [&](int32_t k) {
    // The value is the line record, which ToggleLineRow and ActOnRow need to find the line again.
    AddRow(out, LineName(LineId(uint8_t(k))), LineRowImage(net.lines[size_t(k)].lineNumber).image, k);
  });
  each(DetailKind::LinkedStationItem,
       [&](int32_t s) { addStation(int16_t(s), StationSiteImage(s, kTealStarImage, kRedStarImage)); });
  const ContactList contacts(nullptr);
  each(DetailKind::ContactItem, [&](int32_t row) {
    // Contacts get the same image as stations, so the commands treat them alike and go by the
    // row's text; the value is just a row of the contact list.
    if (const ContactEntry* entry = contacts.Entry(row)) AddRow(out, ContactLabel(*entry), kStationBarImage, row);
  });
}

DetailRows BuildStationDetails(int code, WideView requestText) {
  DetailRows out;
  WideText title = Trimmed(requestText);
  WideText contactText;
  ResetDetailItems();
  // Codes above the base are stations. For SeveralStations the candidates are used as the resolver
  // left them, so no other text may be resolved between that call and this one.
  if (code > ContactResultBase) {
    if (code != SeveralStations) {
      stationCandidates[0] = StationId(int16_t(code));
      stationCandidates[1] = kNoStation;
    }
  } else {
    // A contact: its address, its label as the title and its stations.
    const std::shared_ptr<ContactEntry> entry = ContactList(nullptr).SharedEntry(ContactRowOf(code));
    // Starts with an empty list, so a contact without an entry yields no stations.
    stationCandidates[0] = kNoStation;
    if (entry) {
      WideText text = entry->stationText;
      int extra = 0;
      const int result = ResolveStationText(text, extra);
      if (result >= 0) {
        stationCandidates[0] = StationId(int16_t(result));
        stationCandidates[1] = kNoStation;
      } else if (result != SeveralStations) {
        stationCandidates[0] = kNoStation;
      }
      contactText = entry->address;
      title = ContactLabel(*entry);
    }
    for (StationId s : stationCandidates) {
      if (s == kNoStation) break;
      // A contact's stations become items themselves and so get rows, whereas a station asked for
      // directly is added just when SiteStationItems finds it to be a site.
      AddDetailItem(DetailKind::StationItem, s.value);
    }
  }
  // A copy: resolving the contacts' station texts reuses the candidates.
  const auto candidates = stationCandidates;
  int last = -1;
  for (int i = 0; i < kCandidateSlots && candidates[size_t(i)] != kNoStation; ++i) {
    const int16_t d = candidates[size_t(i)].value;
    if (!IsStop(d)) continue;
    LinksFromStation(d);
    LinesThroughStation(d);
    SiteStationItems(d);
    LinksToStation(d);
    ContactsNamingStation(d, code);
    // The note on limited hours goes by the last valid candidate when there are several.
    last = d;
  }
  // What is reached on foot and the stations collected bring their own
  // linked stations and contacts, then the lines through the link targets.
  const int present = detailItems.count;
  for (int i = 0; i < present; ++i) {
    const DetailItem item = detailItems.items[size_t(i)];
    if (item.kind == DetailKind::LinkItem || item.kind == DetailKind::StationItem) {
      const int16_t s = item.kind == DetailKind::LinkItem ? LinkTarget(item.reference) : int16_t(item.reference);
      LinksToStation(s);
      ContactsNamingStation(s, code);
    }
  }
  // A pass of its own, so that linked stations and contacts get their places before these lines if
  // the table fills up.
  for (int i = 0; i < present; ++i) {
    const DetailItem item = detailItems.items[size_t(i)];
    if (item.kind == DetailKind::LinkItem) LinesThroughStation(LinkTarget(item.reference));
  }
  RenderDetails(out, last, contactText, title);
  // Done after rendering, which needs just the first character of the title.
  if (!title.empty() && title.back() == u';') title.pop_back();
  out.title = std::move(title);
  return out;
}

DetailRows BuildLegDetails(int32_t reference) {
  DetailRows out;
  ResetDetailItems();
  // The reference packs the itinerary and the leg as slot * 128 + leg: 130 is leg 2 of itinerary
  // 1.
  const int slot = reference / 128, legIndex = reference % 128;
  if (reference < 0 || slot > 1 || legIndex >= kMaxLegs) return out;
  const Itinerary& route = itineraries[size_t(slot)];
  if (!route.found() || legIndex > route.lastLeg) return out;
  const Leg& given = route.legs[size_t(legIndex)];
  if (given.line.value >= net.lineCount) return out;
  // Replaces the packed reference that OnInit read from the same field with the line record, from
  // which Show takes the header colours.
  browseState.currentLine = int16_t(given.line.value);
  out.title = LineName(given.line);

  int first = legIndex;
  // Goes back to the leg where this ride began, which is the nearest one with a walk before it, or
  // leg 0. For leg 3, with a walk before leg 1 but none before legs 2 and 3, first ends at 1. The
  // step limit keeps it from going below 0.
  for (int steps = 0; steps < legIndex && route.legs[size_t(first)].walkBefore == 0; ++steps) --first;
  for (int i = first; i <= legIndex; ++i) {
    const Leg& leg = route.legs[size_t(i)];
    if (leg.line.value >= net.lineCount) continue;
    const Line& line = LineAt(leg.line);
    const int count = std::min(int(line.stationCount), kLineStationCapacity);
    if (leg.boardIndex >= count || leg.alightIndex >= count) continue;
    // A ride against the stored order of stations counts down: boarding at 5 and alighting at 3
    // gives 5 and 4 here.
    const int step = leg.alightIndex >= leg.boardIndex ? 1 : -1;
    // The alighting station is left out, and the one of the given leg is added after the loop. A
    // station met twice stays a single item.
    for (int p = leg.boardIndex; p != leg.alightIndex; p += step)
      AddDetailItem(DetailKind::StationItem, line.stations[size_t(p)]);
  }
  const Line& line = LineAt(given.line);
  if (given.alightIndex < std::min(int(line.stationCount), kLineStationCapacity))
    AddDetailItem(DetailKind::StationItem, line.stations[given.alightIndex]);
  // The route list already notes limited hours at each stop: the ride's
  // rows are its stations only.
  RenderDetails(out, -1, WideView(), WideView());
  return out;
}

DetailsDialog::DetailsDialog(Dialog& main) : Dialog(kDetailsDialog), main_(main) {}

bool DetailsDialog::OnInit() {
  ListView* list = nullptr;
  if (!OpenBrowseDialog(*this, kBrowseSoftKeyBar, kBrowseMenuTexts, kDetailsList, &lineImages, list)) return true;
  LayoutDialog(*this);
  ApplyDialogFont(*this);
  ApplyBoldFont(*this, kDetailsTitle);
  if (!list) return true;
  // Must be set before the rows are built, since wrapping measures in this font, and after
  // ApplyDialogFont, so that the list's final font is the one measured.
  detailsFont = list->EffectiveFont();

  if (browseState.legDetailsFlag) {
    // The request holds for one opening; without the reset the next one would show a ride again.
    browseState.legDetailsFlag = false;
    // At this point currentLine holds the packed leg reference, not a line record.
    Show(BuildLegDetails(browseState.currentLine), true);
  } else {
    WideText text = browseState.detailsRequestText;
    int extra = 0;
    const int code = ResolveStationText(text, extra);
    // There is nothing to show, so the dialog reports it and ends as if the user had gone back.
    // The focused field decides whether the message speaks of the departure or the arrival.
    if (code == NoStation) {
      ShowError(0, GetText(text::kNoStationEntered), GetText(focusedField == fields::kDepartureField ? text::kDeparture : text::kArrival));
      EndDialog(kBackCommand);
      return true;
    }
    Show(BuildStationDetails(code, browseState.detailsRequestText), false);
  }
  SetFocus(list);
  return false;
}

void DetailsDialog::Show(DetailRows details, bool ride) {
  auto* list = ItemAs<ListView>(kDetailsList);
  list->SetRedraw(false);
  list->DeleteAllRows();
  for (ListRow& row : details.rows) list->AppendRow(std::move(row));
  list->SetRedraw(true);
  list->Invalidate();
  Control* title = Item(kDetailsTitle);
  Control* header = Item(kLineHeader);
  // The title and the coloured line header take turns: a ride shows the header, a station the
  // title.
  if (title) title->Show(!ride);
  if (header) header->Show(ride);
  // The range test matters because currentLine is not a line record when the leg could not be
  // resolved.
  if (ride && header && browseState.currentLine >= 0 && browseState.currentLine < net.lineCount) {
    const LineColour c = LineColours(LineId(uint8_t(browseState.currentLine)));
    // One value serves for red, green and blue, so the text is a shade of grey between black and
    // white.
    header->SetColours(Colour{c.text, c.text, c.text}, Colour{c.red, c.green, c.blue});
  }
  SetFittedText(*this, ride ? kLineHeader : kDetailsTitle, details.title);
  if (!ride && header) header->SetText(details.title);
  if (list->RowCount() > 0) list->SelectRow(0);
}

void DetailsDialog::OnMenuPopup(Menu& menu) {
  // Everything is off at first and the row's image turns on what applies, so text and blank rows
  // offer no command.
  menu.EnableItem(kBrowseSelectCommand, false);
  menu.EnableItem(kBrowseDetailsCommand, false);
  menu.EnableItem(kBrowseCloseOpenCommand, false);
  menu.EnableItem(kBrowseBackCommand, false);
  int index = -1, image = -1;
  GetListSelection(*this, kDetailsList, &index, &image, nullptr);
  if (index < 0) return;
  if (image >= kFirstDiscImage) {
    menu.EnableItem(kBrowseDetailsCommand, true);
    menu.EnableItem(kBrowseCloseOpenCommand, true);
  } else if (image == kClosedImage) {
    menu.EnableItem(kBrowseCloseOpenCommand, true);
  } else if (image == kStationBarImage || image == kTealStarImage || image == kRedStarImage) {
    menu.EnableItem(kBrowseDetailsCommand, true);
    menu.EnableItem(kBrowseSelectCommand, true);
  }
}

void DetailsDialog::ActOnRow() {
  int index = -1, image = -1;
  WideText text;
  const int32_t value = GetListSelection(*this, kDetailsList, &index, &image, &text);
  if (index < 0) return;
  // The line goes to the next view through currentLine and next_, which must be set before the
  // dialog ends. A closed line shows the square instead of a disc, so nothing happens for it here.
  if (image >= kFirstDiscImage && image < lineColourImagesEnd) {
    if (value < 0 || value >= net.lineCount) return;
    browseState.detailsActedFlag = true;
    browseState.currentLine = int16_t(value);
    next_ = BrowseView::LineStations;
    EndDialog(1);
  } else if (image == kStationBarImage || image == kTealStarImage || image == kRedStarImage) {
    // The row's text becomes the next request and is resolved afresh, which is how contact rows
    // work here as well.
    browseState.detailsRequestText = text;
    browseState.detailsActedFlag = true;
    next_ = BrowseView::StationDetails;
    EndDialog(1);
  }
}

bool DetailsDialog::OnCommand(int id, int notification) {
  if (notification != notify::kNone) return false;
  switch (id) {
    case kActionCommand:
    case 40011:
    case kBrowseDetailsCommand:
      ActOnRow();
      return true;
    case kBrowseSelectCommand: {
      int index = -1, image = -1;
      WideText text;
      GetListSelection(*this, kDetailsList, &index, &image, &text);
      // Lines and plain texts must not end up in a station field, so rows without a station image
      // are ignored and the dialog stays open.
      if (index < 0 || !(image == kStationBarImage || image == kTealStarImage || image == kRedStarImage)) return true;
      fields::ReplaceCurrentSegment(main_, text);
      // Tells the list that opened the details, such as the places, to close too.
      browseState.detailsActedFlag = true;
      EndDialog(kBrowseSelectCommand);
      return true;
    }
    case kBrowseCloseOpenCommand: {
      auto* list = ItemAs<ListView>(kDetailsList);
      int index = -1, image = -1;
      const int32_t value = GetListSelection(*this, kDetailsList, &index, &image, nullptr);
      if (!list || index < 0) return true;
      // Rows of lines can be toggled, whether open or closed; a line that is not running has
      // neither image and stays as it is.
      if ((image >= kFirstDiscImage && image < lineColourImagesEnd) || (image == kClosedImage && value >= 0))
        ToggleLineRow(value, image, index, *this, *list);
      return true;
    }
    case kBackCommand:
    case 40008:
      // Going back is no choice, so the list behind the details stays open and gets the focus
      // again.
      browseState.detailsActedFlag = false;
      EndDialog(id);
      return true;
  }
  return false;
}

}  // namespace ruvex
