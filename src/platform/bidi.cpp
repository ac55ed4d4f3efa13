// VisualOrder through ubidi, one paragraph per line.
#include "platform/bidi.h"

#include <unicode/ubidi.h>

#include <memory>

namespace ruvex {
namespace {

// Turns lines from logical into screen order with ICU, each as a paragraph of its own. VisualOrder
// splits a text at line feeds and joins what ReorderLine returns, which drops direction controls
// and so may be shorter. VisualLineOf keeps them, as it also maps each character to its place.
// Where ICU fails, the line comes back unchanged.
struct BidiDeleter {
  void operator()(UBiDi* b) const { ubidi_close(b); }
};

WideText ReorderLine(WideView line, bool rightToLeft) {
  if (line.empty()) return {};
  std::unique_ptr<UBiDi, BidiDeleter> bidi(ubidi_open());
  if (!bidi) return WideText(line);
  UErrorCode status = U_ZERO_ERROR;
  const UChar* text = reinterpret_cast<const UChar*>(line.data());
  ubidi_setPara(bidi.get(), text, int32_t(line.size()), rightToLeft ? UBIDI_RTL : UBIDI_LTR, nullptr, &status);
  if (U_FAILURE(status)) return WideText(line);
  // Mirroring never changes the length; controls only shrink it.
  WideText out(line.size(), u'\0');
  int32_t length = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                        UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS, &status);
  if (U_FAILURE(status) || length < 0) return WideText(line);
  out.resize(size_t(length));
  return out;
}

}  // namespace

VisualLine VisualLineOf(WideView line, bool rightToLeft) {
  VisualLine out;
  const size_t n = line.size();
  out.text = WideText(line);
  out.visualOf.resize(n);
  out.readsRightToLeft.assign(n, false);
  // The identity order is set first, so that every early return below leaves a consistent
  // left-to-right line.
  for (size_t i = 0; i < n; ++i) out.visualOf[i] = int(i);
  if (n == 0) return out;
  std::unique_ptr<UBiDi, BidiDeleter> bidi(ubidi_open());
  if (!bidi) return out;
  UErrorCode status = U_ZERO_ERROR;
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(line.data()), int32_t(n),
                rightToLeft ? UBIDI_RTL : UBIDI_LTR, nullptr, &status);
  if (U_FAILURE(status)) return out;
  WideText visual(n, u'\0');
  std::vector<int32_t> map(n);
  // Without UBIDI_REMOVE_BIDI_CONTROLS the output keeps all n characters, so each map entry has a
  // place in it.
  int32_t length = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar*>(visual.data()), int32_t(n),
                                        UBIDI_DO_MIRRORING, &status);
  ubidi_getLogicalMap(bidi.get(), map.data(), &status);
  if (U_FAILURE(status) || size_t(length) != n) return out;
  for (size_t i = 0; i < n; ++i) {
    if (map[i] < 0 || size_t(map[i]) >= n) return out;  // a lost character: keep the line as it is
  }
  out.text = std::move(visual);
  for (size_t i = 0; i < n; ++i) {
    out.visualOf[i] = map[i];
    // Odd levels run right to left: in a right-to-left paragraph Hebrew letters get level 1 and
    // digits level 2, so digits give false.
    out.readsRightToLeft[i] = (ubidi_getLevelAt(bidi.get(), int32_t(i)) & 1) != 0;
  }
  return out;
}

bool FirstStrongIsRightToLeft(WideView line) {
  if (line.empty()) return true;
  const UBiDiDirection direction =
      ubidi_getBaseDirection(reinterpret_cast<const UChar*>(line.data()), int32_t(line.size()));
  // Text without a strong character gives UBIDI_NEUTRAL, which counts as right to left, like the
  // empty line.
  return direction != UBIDI_LTR;
}

WideText VisualOrder(WideView logical, bool rightToLeft) {
  WideText out;
  size_t start = 0;
  while (true) {
    size_t end = logical.find(u'\n', start);
    WideView line = logical.substr(start, end == WideView::npos ? WideView::npos : end - start);
    bool cr = !line.empty() && line.back() == u'\r';
    // The CR stays out of the reordering and is written back with the LF.
    if (cr) line.remove_suffix(1);
    out += ReorderLine(line, rightToLeft);
    if (end == WideView::npos) break;
    out += cr ? u"\r\n" : u"\n";
    start = end + 1;
  }
  return out;
}

}  // namespace ruvex
