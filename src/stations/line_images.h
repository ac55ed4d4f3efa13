// The shared row images of the route list, the lines browser, the places
// and the station details (`lineImages`): nineteen fixed pictures, then a
// disc and a track in the colour of each public line. Also the track
// pictures of the stations-of-a-line list (`trackImages`), the image of a
// line row by its service and closure, and the star of a place of interest.
#pragma once
#include <array>
#include <cstdint>

#include "platform/bitmaps.h"

namespace ruvex {

// Indices of the fixed pictures of lineImages.
inline constexpr int kFootprintImage = 0;
inline constexpr int kStationBarImage = 1;
inline constexpr int kBlankImage = 2;
inline constexpr int kTealStarImage = 3;
inline constexpr int kTieTrackImage = 4;
inline constexpr int kRedStarImage = 5;
inline constexpr int kContactCardImage = 6;
inline constexpr int kClosedImage = 7;
inline constexpr int kNotRunningImage = 8;
inline constexpr int kSpareBlankImage = 9;
inline constexpr int kHouseImage = 10;
inline constexpr int kOfficeImage = 11;
inline constexpr int kFirstGroupImage = 12;  // + group digit 0 .. 6
inline constexpr int kGroupPictureCount = 7;
inline constexpr int kFixedImageCount = 19;
inline constexpr int kFirstDiscImage = 19;  // + public line number

// The shared list, rebuilt after every successful load; empty before.
extern ImageList lineImages;
// 19 + lineNumberCount: the first index after the discs, where the tracks
// begin.
extern int lineColourImagesEnd;

// A 16 x 16, 24-bit bottom-up bitmap file without a palette.
inline constexpr int kLineBitmapSize = 822;
using LineBitmapBytes = std::array<uint8_t, kLineBitmapSize>;
// The disc and track templates: the pixels to colour hold red 0, green 128,
// blue 128 on white.
const LineBitmapBytes& DiscTemplate();
const LineBitmapBytes& TrackTemplate();
// A template coloured for public line n: each placeholder byte 0x80 with the
// two bytes after it becomes the line's blue, green and red. Without line
// colours in the network (or without a record for n) the template as it is.
LineBitmapBytes ColourLineBitmap(const LineBitmapBytes& pattern, int publicLine);

// Creates lineImages and sets lineColourImagesEnd for the loaded network.
void BuildLineImages();
// Tests: lineImages empty, lineColourImagesEnd 19.
void ResetLineImages();

// The image of public line n's row: its disc when a record runs at the
// selected day and hour (and the later records leave it so), the empty
// square when a record is closed and the first record runs, else the red
// cross; `next` is the first record after the public line.
struct LineRowImageResult {
  int image = kNotRunningImage;
  int next = 0;
};
LineRowImageResult LineRowImage(int publicLine);

// The star of site i: red (`marked`) when its name contains the site
// filter without regard to case, else teal (`plain`); `plain` for a site
// without a name.
int SiteImage(int site, int plain, int marked);
// SiteImage of the first site at the station; `plain` for a station
// without one.
int StationSiteImage(int station, int plain, int marked);

// The pictures of the stations-of-a-line list, 16 x 17.
inline constexpr int kTrackDownImage = 0;     // arrow down on the right (+1: red square)
inline constexpr int kTrackBothImage = 2;     // arrows on both sides
inline constexpr int kTrackUpImage = 4;       // arrow up on the left
inline constexpr int kTrackFirstImage = 6;    // end disc, track leaving downwards
inline constexpr int kTrackLastImage = 8;     // end disc, track arriving from above
inline constexpr int kTrackBlankImage = 10;
inline constexpr int kTrackFirstGroupImage = 11;  // + group digit
inline constexpr int kTrackHouseImage = 18;
inline constexpr int kTrackOfficeImage = 19;
extern ImageList trackImages;
void BuildTrackImages();

}  // namespace ruvex
