/*
 * Turns one set of timeline inputs into a picture and keeps a Qt Quick item showing it. A signal
 * from the model makes the item fetch new inputs and compare them with the stored ones; a
 * difference schedules a paint, which draws into an image the item keeps and then copies that
 * image out. The drawing floors times to whole milliseconds, maps them to x through one linear
 * function and lays the layers back to front, so the order of the steps decides what covers what.
 * Rectangles and straight lines go through a surface helper, which must be built first because it
 * picks the blending route and sets up the clip. Laid-out texts stay in a shared cache between
 * frames.
 */
#include "cut_studio_timeline_painter.h"

#include "cut_studio_timeline_model.h"
#include "eight_count_grid.h"
#include "time_format.h"
#include "tvn_theme_tokens.h"
#include "tvn_waveform_cache.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainterPath>
#include <QQuickWindow>
#include <QStaticText>
#include <algorithm>
#include <cmath>

using std::chrono::microseconds;

namespace {

constexpr QRgb kGreen = tvn::theme::accentGreen;
constexpr QRgb kBlue = tvn::theme::oddCutBlue;
constexpr QRgb kCyan = tvn::theme::aheadCyan;
constexpr QRgb kPurple = tvn::theme::lightViolet;
constexpr QRgb kAmber = tvn::theme::cutAmber;
// The timeline's greys (frame, grid, labels, the shade outside the track and
// the playhead's shadow) are white and black at the strengths this one drawing
// needs; they stay here beside the steps that draw them.
constexpr int kStripRows = 24;

// The alpha bits already in `rgb` are replaced, not multiplied, so the strength drawn is exactly
// `alpha` after clamping to 0..1.
QColor withAlpha(QRgb rgb, double alpha) {
  QColor c = QColor::fromRgba(rgb);
  c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
  return c;
}

std::int64_t wholeMs(microseconds t) {
  // Whole milliseconds toward negative infinity, so -0.5 ms is -1 ms.
  const std::int64_t us = t.count();
  // Integer division truncates toward zero, so negative values are negated, rounded up and negated
  // back. Adding 999 rather than 1000 keeps exact values in place: -1000 us gives -(1999 / 1000) =
  // -1 ms, while -1001 us gives -2 ms.
  return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

QFont labelFont(double pixelSize, int weight) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(int(std::lround(pixelSize)));
  font.setWeight(QFont::Weight(weight));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Texts that repeat every frame (counts, eight numbers, grid labels), laid out once.
class TextCache {
 public:
  // The returned reference lasts only until the next call, which may clear the map or make it grow
  // and move its entries. Finish with one text before asking for another.
  const QStaticText &get(const QString &text, const QFont &font) {
    // The font is part of the key because the stored layout and its size depend on it: the same
    // "1" in two weights needs two entries.
    const QString key = font.key() + QLatin1Char('|') + text;
    auto it = m_texts.find(key);
    if (it == m_texts.end()) {
      // Keeps a long session from growing the cache without limit. The whole map is dropped rather
      // than its oldest entries, and the texts still in use are laid out again as they are asked
      // for.
      if (m_texts.size() > 512) m_texts.clear();
      QStaticText st(text);
      st.setTextFormat(Qt::PlainText);
      st.setPerformanceHint(QStaticText::AggressiveCaching);
      // Preparing with the font up front makes size() right before the first draw; callers place
      // the text from that size.
      st.prepare(QTransform(), font);
      it = m_texts.insert(key, st);
    }
    return *it;
  }

 private:
  QHash<QString, QStaticText> m_texts;
};

TextCache &textCache() {
  static TextCache cache;
  return cache;
}

// The surface the shapes go to. On a suitable QImage the rectangles are blended
// into the scanlines with coverage at their edges and clipped to the rounded
// frame; otherwise QPainter draws them under the frame's clip path.
class Surface {
 public:
  Surface(QPainter &painter, QSizeF size, double radius) : m_painter(painter), m_size(size), m_radius(radius) {
    auto *image = dynamic_cast<QImage *>(painter.device());
    const QTransform t = painter.deviceTransform();
    // Blending by hand handles just this pixel layout and an upright, unmirrored mapping.
    // Rotation, shear or a negative scale would break the rule that a logical rectangle stays an
    // axis-aligned device rectangle with ordered edges.
    if (image && image->format() == QImage::Format_ARGB32_Premultiplied && t.type() <= QTransform::TxScale &&
        t.m11() > 0 && t.m22() > 0) {
      m_image = image;
      m_sx = t.m11();
      m_sy = t.m22();
      m_dx = t.dx();
      m_dy = t.dy();
      // Direct scanline writes bypass QPainter's clip, so the bounding rectangle of a clip the
      // caller has set is folded into the writable bounds here.
      const QRect clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : QRect();
      m_bounds = QRect(0, 0, image->width(), image->height());
      if (clip.isValid()) m_bounds &= t.mapRect(QRectF(clip)).toAlignedRect();
      // Needs the scale and offset stored above, since the extents are in device pixels.
      buildRowExtents();
    } else {
      QPainterPath frame;
      frame.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
      m_painter.setClipPath(frame, Qt::IntersectClip);
    }
  }

  bool scanline() const { return m_image != nullptr; }

  // The rounded frame: into the scanlines (each row between its rounded
  // ends), or through QPainter in strips so no fill reaches the thread pool.
  void fillFrame(QColor colour) {
    if (m_image) {
      blendRect(QRectF(QPointF(0, 0), m_size), colour);
      // Texts and small shapes stay inside the area; a rectangle clip is cheap.
      m_painter.setClipRect(QRectF(QPointF(0, 0), m_size), Qt::IntersectClip);
      return;
    }
    QPainterPath frame;
    frame.addRoundedRect(QRectF(QPointF(0, 0), m_size), m_radius, m_radius);
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    // The strip is 24 device rows whatever the scale: at a vertical scale of 2 it is 12 logical
    // units high.
    const double stripHeight = kStripRows / deviceScaleY();
    for (double y = 0; y < m_size.height(); y += stripHeight) {
      // The whole rounded path is filled under a narrow clip, which keeps the corners exact.
      // Without the save and restore, the intersecting clips would leave nothing to fill after the
      // first strip.
      m_painter.save();
      m_painter.setClipRect(QRectF(0, y, m_size.width(), stripHeight), Qt::IntersectClip);
      m_painter.fillPath(frame, colour);
      m_painter.restore();
    }
  }

  // A filled rectangle in logical coordinates, any size.
  void fillRect(const QRectF &rect, QColor colour) {
    // Normalizing lets callers pass corners in either order; a rectangle without area is then
    // dropped.
    const QRectF r = rect.normalized();
    if (r.isEmpty() || colour.alpha() == 0) return;
    if (m_image) {
      blendRect(r, colour);
      return;
    }
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    const double stripHeight = kStripRows / deviceScaleY();
    for (double y = r.top(); y < r.bottom(); y += stripHeight)
      m_painter.fillRect(QRectF(r.left(), y, r.width(), std::min(stripHeight, r.bottom() - y)), colour);
  }

  // A vertical line of `width` from y0 to y1; round caps add half the width at both ends.
  void vLine(double x, double y0, double y1, double width, QColor colour, bool roundCaps = false) {
    // The caps are not really round: the rectangle is just lengthened. A bar 2 wide and 20 high
    // comes out 22 high with square ends.
    const double ext = roundCaps ? width / 2 : 0;
    fillRect(QRectF(x - width / 2, std::min(y0, y1) - ext, width, std::abs(y1 - y0) + 2 * ext), colour);
  }
  void hLine(double x0, double x1, double y, double width, QColor colour) {
    fillRect(QRectF(std::min(x0, x1), y - width / 2, std::abs(x1 - x0), width), colour);
  }

  QPainter &painter() { return m_painter; }

 private:
  // The result divides the strip height, so a zero or negative scale falls back to 1; a strip
  // height below zero would keep the strip loops from ending.
  double deviceScaleY() const {
    const double s = m_painter.deviceTransform().m22();
    return s > 0 ? s : 1;
  }

  // For each device row, the device columns inside the rounded frame.
  void buildRowExtents() {
    const int rows = m_image->height();
    m_rowLeft.assign(std::size_t(rows), 0.0);
    m_rowRight.assign(std::size_t(rows), 0.0);
    const double left = m_dx, right = m_dx + m_size.width() * m_sx;
    const double top = m_dy, bottom = m_dy + m_size.height() * m_sy;
    const double rx = m_radius * m_sx, ry = m_radius * m_sy;
    for (int y = 0; y < rows; ++y) {
      // A row is judged at its pixel centre.
      const double cy = y + 0.5;
      if (cy < top || cy > bottom) {
        // Left beyond right marks a row outside the frame: any span intersected with it is empty,
        // so blendRect skips it.
        m_rowLeft[std::size_t(y)] = 1;
        m_rowRight[std::size_t(y)] = 0;
        continue;
      }
      double inset = 0;
      const double fromEdge = std::min(cy - top, bottom - cy);
      if (fromEdge < ry && ry > 0) {
        // Ellipse equation for the corner. With radius 10 at scale 1, row 0 has its centre 0.5
        // from the edge, so dy = 0.95 and the inset is 10 * (1 - sqrt(0.0975)), about 6.9 columns.
        // Rows further in than the radius keep an inset of 0.
        const double dy = (ry - fromEdge) / ry;
        inset = rx * (1 - std::sqrt(std::max(0.0, 1 - dy * dy)));
      }
      m_rowLeft[std::size_t(y)] = left + inset;
      m_rowRight[std::size_t(y)] = right - inset;
    }
  }

  // x * a / 255 for the four channels at once (premultiplied ARGB).
  static inline QRgb byteMul(QRgb x, uint a) {
    // Two channels share one multiplication, each with 8 spare bits above it. Adding the high byte
    // and 0x80 before the shift divides by 255 with rounding: 200 * 128 = 25600, plus 100 plus 128
    // is 25828, and >> 8 gives 100. A full 255 * 255 comes back as 255, so full coverage changes
    // nothing.
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    // The other two channels already sit in their final bytes, so they are masked instead of
    // shifted down.
    x &= 0xff00ff00;
    return x | t;
  }
  // Source-over for premultiplied colours. Both arguments must be premultiplied: a channel is then
  // at most its alpha, and the plain 32-bit sum cannot carry into the next channel.
  static inline QRgb over(QRgb src, QRgb dst) { return src + byteMul(dst, 255 - qAlpha(src)); }

  void blendRect(const QRectF &logical, QColor colour) {
    const double x0 = logical.left() * m_sx + m_dx, x1 = logical.right() * m_sx + m_dx;
    const double y0 = logical.top() * m_sy + m_dy, y1 = logical.bottom() * m_sy + m_dy;
    // Takes in rows that are only partly covered. For y0 = 2.25 and y1 = 4.5 these are rows 2 to
    // 4, with coverages 0.75, 1 and 0.5 from the formula below.
    const int iy0 = std::max(m_bounds.top(), int(std::floor(y0)));
    const int iy1 = std::min(m_bounds.bottom(), int(std::ceil(y1)) - 1);
    if (iy0 > iy1) return;
    const QRgb src = qPremultiply(colour.rgba());
    for (int y = iy0; y <= iy1; ++y) {
      const double rowCover = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
      if (rowCover <= 0) continue;
      // The span is cut to the rounded frame in fractions of a column, so the curved edge is
      // smoothed by the same end-pixel coverage as a plain edge.
      const double cl = std::max(x0, m_rowLeft[std::size_t(y)]);
      const double cr = std::min(x1, m_rowRight[std::size_t(y)]);
      if (cl >= cr) continue;
      const int ix0 = std::max(m_bounds.left(), int(std::floor(cl)));
      const int ix1 = std::min(m_bounds.right(), int(std::ceil(cr)) - 1);
      auto *line = reinterpret_cast<QRgb *>(m_image->scanLine(y));
      const uint rowAlpha = uint(std::lround(std::clamp(rowCover, 0.0, 1.0) * 255));
      const QRgb rowSrc = rowAlpha >= 255 ? src : byteMul(src, rowAlpha);
      // Whole pixels inside, then the two partly covered ends.
      const int full0 = std::max(ix0, int(std::ceil(cl))), full1 = std::min(ix1, int(std::floor(cr)) - 1);
      for (int x = full0; x <= full1; ++x) line[x] = over(rowSrc, line[x]);
      for (int x = ix0; x <= ix1; ++x) {
        if (x >= full0 && x <= full1) {
          // Jumps over the run that is already blended; blending it again would double the colour.
          x = full1;
          continue;
        }
        const double colCover = std::min<double>(x + 1, cr) - std::max<double>(x, cl);
        if (colCover <= 0) continue;
        const uint a = uint(std::lround(std::clamp(colCover, 0.0, 1.0) * 255));
        line[x] = over(byteMul(rowSrc, a), line[x]);
      }
    }
  }

  QPainter &m_painter;
  QSizeF m_size;
  double m_radius;
  // Null selects the QPainter route. The image belongs to the caller.
  QImage *m_image = nullptr;
  // Device coordinate = logical coordinate * scale + offset.
  double m_sx = 1, m_sy = 1, m_dx = 0, m_dy = 0;
  // Device pixels that may be written. It starts as the whole image and can only shrink, which
  // also keeps row numbers inside the extent tables.
  QRect m_bounds;
  std::vector<double> m_rowLeft, m_rowRight;
};

QString minutesSeconds(std::int64_t ms) { return formatTime(std::chrono::milliseconds(ms)); }

}  // namespace

// Picks the smallest listed step that divides the window into at most eight parts. A 40 s window
// needs at least 5 s and gets 5 s; a 10 s window needs 1.25 s and gets 2 s. Beyond 480 s the step
// stays at 60 s and the lines move closer together.
std::int64_t cutStudioTimelineGridStepMs(std::int64_t windowMs) {
  for (const std::int64_t step : {1, 2, 4, 5, 10, 15, 30, 60})
    if (double(step) * 1000.0 >= double(windowMs) / 8.0) return step * 1000;
  return 60000;
}

void paintCutStudioTimeline(QPainter &painter, QSizeF size, const TvnCutStudioTimelinePaintInputs &in) {
  const double W = size.width(), H = size.height();
  // Written as negated comparisons so that a NaN size is rejected too.
  if (!(W > 0) || !(H > 0)) return;
  const bool c = in.compact;
  // At least 1 because the x mapping divides by it.
  const std::int64_t win = std::max<std::int64_t>(1, wholeMs(in.windowDuration));
  const std::int64_t centre = wholeMs(in.position);
  // The shown position is the middle of the window, so `start` is negative near the beginning of a
  // track. At 30 s with a 40 s window the view runs from 10000 to 50000 ms, and on a width of 800
  // the time 20000 lands at x = 200.
  const double start = double(centre) - double(win) / 2.0;
  const double end = start + double(win);
  auto xAt = [&](double t) { return (t - start) / double(win) * W; };
  const double dur = double(wholeMs(in.duration));
  const bool hasLength = in.duration.count() >= 1;
  const bool hasAnchors = in.eightCountAnchors && !in.eightCountAnchors->empty();
  const double top = c ? 14 : 18;
  // Room is kept above for the time labels and, once there are anchors, below for the count
  // numbers. At full size with H = 100 the wave area is 18 to 81 with anchors and 18 to 90
  // without.
  const double bottom = H - (hasAnchors ? (c ? 15 : 19) : (c ? 7 : 10));
  const double mid = (top + bottom) / 2;
  const double waveH = bottom - top;

  // Pairs with the restore at the end: the surface and the steps below change clip, pen, brush,
  // font and render hints, and the caller must get its painter back as it was.
  painter.save();
  // 1. Background, and everything after it clipped to the rounded frame.
  Surface surface(painter, size, c ? 8 : 10);
  surface.fillFrame(QColor::fromRgba(0xB3090B0D));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  // 2. Time grid.
  {
    const std::int64_t step = cutStudioTimelineGridStepMs(win);
    const QFont font = labelFont(c ? 9 : 11, 800);
    const QFontMetricsF fm(font);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(0xC4FFFFFF));
    const QColor lineColour = QColor::fromRgba(0x24FFFFFF);
    // Starts at the first multiple of the step inside the window, so lines stay tied to track time
    // while the view scrolls: a start of 12300 with a step of 5000 gives 15000. Lines are also
    // drawn outside the track, but without a label.
    for (double t = std::ceil(start / double(step)) * double(step); t <= end; t += double(step)) {
      const double x = xAt(t);
      surface.vLine(x, 0, H, 1, lineColour);
      if (t >= 0 && (!hasLength || t <= dur)) {
        const QStaticText &label = textCache().get(minutesSeconds(std::int64_t(std::llround(t))), font);
        const double lw = label.size().width();
        // The inner max keeps the upper limit from falling below 3 in a very narrow area;
        // std::clamp requires ordered limits.
        const double lx = std::clamp(x + 4, 3.0, std::max(3.0, W - lw - 3));
        painter.drawStaticText(QPointF(lx, c ? 2 : 3), label);
        (void)fm;
      }
    }
  }

  // 3. Waveform.
  const QList<double> *levels = in.waveformLevels.get();
  if (levels && !levels->isEmpty() && hasLength) {
    const double bw = c ? 2 : 2.5;
    const double pitch = bw + (c ? 1.3 : 1.7);
    const int n = std::max(1, int(std::ceil(W / pitch)));
    const QColor played = withAlpha(kGreen, 0.82), ahead = withAlpha(kCyan, 0.5);
    for (int k = 0; k < n; ++k) {
      // Bars keep fixed places on screen, and the track moves beneath them: each bar looks up the
      // time range under its own pitch.
      const double x0 = std::min(W, k * pitch + bw / 2);
      const double x1 = std::min(W, x0 + pitch);
      const double t0 = x0 / W * double(win) + start;
      const double t1 = x1 / W * double(win) + start;
      if (t1 < 0 || t0 > dur) continue;
      const double level = tvnWaveformVisualLevelForRange(*levels, t0 / dur, t1 / dur);
      // The floor of 1 leaves a thin line in silence. The factor 0.46 applies to each side of the
      // middle, so a level of 1 fills 92 % of the wave area.
      const double half = std::max(1.0, level * waveH * 0.46);
      surface.vLine(x0, mid - half, mid + half, bw, x0 < W / 2 ? played : ahead, true);
    }
  } else {
    surface.hLine(0, W, mid, 1, QColor::fromRgba(0x2AFFFFFF));
  }

  // Cut extents on screen, shared by the bands and the labels.
  struct CutSpan {
    // Place in the full cut list, not in `spans`: colour and number must not change when other
    // cuts scroll out of view.
    std::size_t index;
    double left, right;
  };
  std::vector<CutSpan> spans;
  if (hasLength && in.segments) {
    for (std::size_t i = 0; i < in.segments->size(); ++i) {
      const TvnSegment &cut = (*in.segments)[i];
      const double s = cut.start.value_or(0.0);
      // A cut without an end gets its start as end, has no width and is dropped by the test below.
      const double e = cut.end.value_or(s);
      if (!std::isfinite(s) || !std::isfinite(e)) continue;
      const double sx = xAt(s * 1000), ex = xAt(e * 1000);
      // Keeps cuts that overlap the view, even when both ends lie outside it; the clamp then trims
      // them to the visible part, which is also what the labels measure.
      if (!(ex > 0 && sx < W && sx < ex)) continue;
      spans.push_back({i, std::clamp(sx, 0.0, W), std::clamp(ex, 0.0, W)});
    }
  }
  auto cutColour = [](std::size_t i) { return i % 2 == 0 ? kBlue : kGreen; };

  // 4. Cut bands.
  for (const CutSpan &span : spans) {
    const QRgb colour = cutColour(span.index);
    surface.fillRect(QRectF(span.left, top, span.right - span.left, bottom - top), withAlpha(colour, 0.18));
    surface.hLine(span.left, span.right, top, 2, withAlpha(colour, 0.82));
  }

  // 5. Eight-count grid.
  if (hasAnchors && hasLength) {
    // The visible range goes in end first, then start, widened outward to whole milliseconds so
    // that rounding does not narrow it.
    const auto marks = tvnBuildEightCountMarkers(*in.eightCountAnchors, in.audioStart, in.duration,
                                                 microseconds(std::int64_t(std::ceil(end)) * 1000),
                                                 microseconds(std::int64_t(std::floor(start)) * 1000));
    const QColor firstPaint = withAlpha(kPurple, 0.76), otherPaint = withAlpha(kPurple, 0.24);
    const double firstWidth = c ? 1.2 : 1.6;
    const QFont firstFont = labelFont(c ? 7 : 9, 900);
    const QFont otherFont = labelFont(c ? 7 : 9, 700);
    const QColor otherText = withAlpha(0xFFFFFFFF, 0.54);
    for (const TvnEightCountMarker &mark : marks) {
      const double x = xAt(double(wholeMs(mark.position)));
      const bool first = mark.count == 1;
      // Count 1 opens an eight and gets the full height; the other counts use the lower half.
      if (first)
        surface.vLine(x, top, bottom, firstWidth, firstPaint);
      else
        surface.vLine(x, mid, bottom, 1, otherPaint);
      const QFont &font = first ? firstFont : otherFont;
      const QStaticText &count = textCache().get(QString::number(mark.count), font);
      // The painter must carry the font the text was prepared with, or drawStaticText lays it out
      // again.
      painter.setFont(font);
      painter.setPen(first ? QColor::fromRgba(kPurple) : otherText);
      painter.drawStaticText(QPointF(x - count.size().width() / 2, H - count.size().height() - 1), count);
      if (first) {
        // This lookup may invalidate `count`, so the count has to be drawn before it.
        const QStaticText &number = textCache().get(QString::number(mark.blockNumber) + QLatin1Char('.'), firstFont);
        painter.setFont(firstFont);
        painter.setPen(withAlpha(kPurple, mark.extrapolated ? 0.62 : 0.96));
        painter.drawStaticText(QPointF(x + 3, top + 1), number);
      }
    }
  }

  // 6. Cut labels.
  if (!spans.empty()) {
    // With anchors the labels move down to clear the eight numbers drawn at the top of the same
    // area.
    const double y = top + (hasAnchors ? 14 : 3);
    const QFont font = labelFont(c ? 8 : 10, 900);
    const QFontMetricsF fm(font);
    painter.setFont(font);
    for (const CutSpan &span : spans) {
      const double width = span.right - span.left;
      if (width < 22) continue;
      const TvnSegment &cut = (*in.segments)[span.index];
      const QString name = cut.name.trimmed();
      // Otherwise the cut shows its number counted from 1: the first cut, 80 wide in a 40 s
      // window, reads "1" even if it has a name.
      const bool showName = win <= 30000 && !name.isEmpty() && width >= 72;
      const QString text = showName ? name : QString::number(span.index + 1);
      const double layoutWidth = std::max(8.0, width - (showName ? 16 : 8));
      const QString shown = fm.elidedText(text, Qt::ElideRight, layoutWidth);
      const double x = span.left + (showName ? 8 : 4);
      const QRgb colour = cutColour(span.index);
      if (showName) {
        const QRectF box(x - 4, y - 2, fm.horizontalAdvance(shown) + 8, fm.height() + 4);
        painter.setPen(QPen(withAlpha(colour, 0.72), 1));
        painter.setBrush(QColor::fromRgba(0xC20A0C10));
        painter.drawRoundedRect(box, 5, 5);
        painter.setBrush(Qt::NoBrush);
      }
      painter.setPen(showName ? QColor(Qt::white) : withAlpha(colour, 0.95));
      painter.drawText(QRectF(x, y, layoutWidth, fm.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }
  }

  // 7. Cue.
  if (in.cuePosition) {
    const double cx = xAt(double(wholeMs(*in.cuePosition)));
    if (cx >= 0 && cx <= W) {
      surface.vLine(cx, 0, H, c ? 1.5 : 2.2, QColor::fromRgba(kAmber));
      const double k = c ? 5 : 7;
      QPainterPath triangle;
      triangle.moveTo(cx - k, 0);
      triangle.lineTo(cx + k, 0);
      triangle.lineTo(cx, k);
      triangle.closeSubpath();
      painter.fillPath(triangle, QColor::fromRgba(kAmber));
    }
  }

  // 8. Outside the track.
  const QColor shade = QColor::fromRgba(0x66000000);
  // Comes after the waveform, cuts and cue so that it dims them, and before the playhead so that
  // it does not. At 10 s in a 40 s window, x(0) is a quarter of the width and that quarter is
  // shaded.
  if (start < 0) surface.fillRect(QRectF(QPointF(0, 0), QPointF(xAt(0), H)), shade);
  if (hasLength && end > dur) surface.fillRect(QRectF(QPointF(xAt(dur), 0), QPointF(W, H)), shade);

  // 9. Playhead.
  const double px = W / 2;
  // Widest first: each narrower line leaves a rim of the one beneath. The x is constant because
  // the window is centred on the position.
  surface.vLine(px, 0, H, c ? 7 : 9, QColor::fromRgba(0x52000000));
  surface.vLine(px, 0, H, c ? 4.5 : 6, QColor::fromRgba(0xD9000000));
  surface.vLine(px, 0, H, c ? 2 : 2.6, QColor::fromRgba(0xFFF7FAFC));
  painter.setPen(Qt::NoPen);
  const QPointF knob(px, c ? 4 : 5);
  painter.setBrush(QColor::fromRgba(0xE6000000));
  painter.drawEllipse(knob, c ? 5 : 6.5, c ? 5 : 6.5);
  painter.setBrush(QColor::fromRgba(kGreen));
  painter.drawEllipse(knob, c ? 3.3 : 4.5, c ? 3.3 : 4.5);

  // 10.
  painter.restore();
}

bool cutStudioTimelineNeedsRepaint(const TvnCutStudioTimelinePaintInputs &a, const TvnCutStudioTimelinePaintInputs &b) {
  // Lists are compared by pointer, which stays cheap for long ones. New content therefore has to
  // arrive in a new list object; editing a list in place would not cause a repaint.
  return a.position != b.position || a.duration != b.duration || a.windowDuration != b.windowDuration ||
         a.segments != b.segments || a.eightCountAnchors != b.eightCountAnchors || a.compact != b.compact ||
         a.cuePosition != b.cuePosition || a.waveformLevels != b.waveformLevels || a.audioStart != b.audioStart;
}

// ---------------------------------------------------------------------------

CutStudioTimelinePainter::CutStudioTimelinePainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // Leaves the area outside the rounded corners see-through.
  setFillColor(Qt::transparent);
}

void CutStudioTimelinePainter::setModel(QObject *model) {
  if (model == m_model) return;
  // The old connection has to go first, or the previous model would keep triggering pulls.
  disconnect(m_modelConnection);
  m_model = model;
  if (auto *timeline = qobject_cast<CutStudioTimelineModel *>(model))
    m_modelConnection =
        connect(timeline, &CutStudioTimelineModel::paintInputsChanged, this, &CutStudioTimelinePainter::pullInputs);
  // Shows the new model's state at once instead of waiting for its next signal. With null or
  // another kind of object nothing is pulled and the last picture stays.
  pullInputs();
  emit modelChanged();
}

void CutStudioTimelinePainter::pullInputs() {
  if (auto *timeline = qobject_cast<CutStudioTimelineModel *>(m_model)) setInputs(timeline->paintInputs());
}

void CutStudioTimelinePainter::setInputs(const TvnCutStudioTimelinePaintInputs &inputs) {
  // Compared before the assignment below overwrites the old inputs. They are stored even when no
  // repaint follows.
  const bool changed = cutStudioTimelineNeedsRepaint(m_inputs, inputs);
  m_inputs = inputs;
  if (changed) update();
}

void CutStudioTimelinePainter::paint(QPainter *painter) {
  // Counts calls, including those that return early for an empty size.
  ++m_paints;
  const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Device pixels: 300 x 100 at a ratio of 1.5 gives an image of 450 x 150.
  const QSize pixels = (size() * dpr).toSize();
  if (pixels.isEmpty()) return;
  // The scanline path needs a QImage; the scene graph may hand us a pixmap.
  if (m_frame.size() != pixels || m_frame.devicePixelRatio() != dpr) {
    m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_frame.setDevicePixelRatio(dpr);
  }
  // The image is reused between paints and the shapes are translucent, so without clearing, each
  // frame would be blended over the last one. A newly allocated QImage also has undefined
  // contents.
  m_frame.fill(Qt::transparent);
  {
    // The inner scope ends this painter before the image is read below. The image's pixel ratio
    // supplies the scale, so the drawing keeps using the item's logical size.
    QPainter framePainter(&m_frame);
    paintCutStudioTimeline(framePainter, size(), m_inputs);
  }
  painter->drawImage(QRectF(QPointF(0, 0), size()), m_frame);
}
