/*
 * Path data runs through a small cursor class that yields command letters, numbers and arc flags,
 * and a loop turns each command into QPainterPath calls. The loop carries the current point, the
 * subpath start, the last control point and the previous command, because relative, smooth and
 * closing commands depend on what came before. Arcs are converted to centre form and appended as
 * curves. A mutex-guarded cache in front of the parser keeps results, failed ones included.
 */
#include "tvn_svg_path.h"

#include <QHash>
#include <QMutex>
#include <QTransform>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

// A forward-only cursor over the text. Each read skips white space and commas first and returns
// nullopt when the expected token is not there. It only views the characters, so the data must
// outlive it.
class Reader {
 public:
  explicit Reader(QStringView data) : m_data(data) {}

  void skipSeparators() {
    while (m_at < m_data.size() && (m_data[m_at].isSpace() || m_data[m_at] == u',')) ++m_at;
  }
  bool atEnd() {
    skipSeparators();
    return m_at >= m_data.size();
  }
  bool atNumber() {
    skipSeparators();
    if (m_at >= m_data.size()) return false;
    const QChar c = m_data[m_at];
    return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
  }
  std::optional<QChar> command() {
    skipSeparators();
    if (m_at >= m_data.size() || !m_data[m_at].isLetter()) return std::nullopt;
    return m_data[m_at++];
  }
  // Takes the longest number at the cursor, so numbers need no separator: "10-5" reads as 10 and
  // -5, and "1.5.5" as 1.5 and .5.
  std::optional<double> number() {
    skipSeparators();
    const qsizetype start = m_at;
    if (m_at < m_data.size() && (m_data[m_at] == u'-' || m_data[m_at] == u'+')) ++m_at;
    qsizetype digits = 0;
    while (m_at < m_data.size() && m_data[m_at].isDigit()) ++m_at, ++digits;
    if (m_at < m_data.size() && m_data[m_at] == u'.') {
      ++m_at;
      while (m_at < m_data.size() && m_data[m_at].isDigit()) ++m_at, ++digits;
    }
    // A lone sign or point is not a number; the cursor goes back to where it stood.
    if (digits == 0) {
      m_at = start;
      return std::nullopt;
    }
    // The exponent is consumed only when a digit follows it; otherwise the "e" stays in place for
    // the next read.
    if (m_at < m_data.size() && (m_data[m_at] == u'e' || m_data[m_at] == u'E')) {
      qsizetype e = m_at + 1;
      if (e < m_data.size() && (m_data[e] == u'-' || m_data[e] == u'+')) ++e;
      if (e < m_data.size() && m_data[e].isDigit()) {
        while (e < m_data.size() && m_data[e].isDigit()) ++e;
        m_at = e;
      }
    }
    bool ok = false;
    const double value = m_data.sliced(start, m_at - start).toDouble(&ok);
    // A literal beyond the range of double, such as 1e999, counts as a syntax error rather than
    // putting an infinity into the path.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
  }
  // Arc flags are one digit each and may touch what follows ("a2 2 0 104 0").
  std::optional<bool> flag() {
    skipSeparators();
    if (m_at >= m_data.size() || (m_data[m_at] != u'0' && m_data[m_at] != u'1')) return std::nullopt;
    return m_data[m_at++] == u'1';
  }

 private:
  QStringView m_data;
  qsizetype m_at = 0;
};

// Signed angle from u to v, between -pi and pi, from their cross and dot products; the lengths of
// the vectors cancel out.
double angleBetween(double ux, double uy, double vx, double vy) {
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// An elliptical arc from the path's current point, as the path grammar gives
// it (end point form), turned into centre form for QPainterPath::arcTo.
void appendArc(QPainterPath &path, double rx, double ry, double rotationDegrees, bool large, bool sweep, QPointF to) {
  const QPointF from = path.currentPosition();
  if (from == to) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  // With a zero radius there is no ellipse to divide by, so the arc becomes a straight line.
  if (rx == 0 || ry == 0) {
    path.lineTo(to);
    return;
  }
  const double phi = rotationDegrees * std::numbers::pi / 180.0;
  const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
  // Half the chord, turned into the ellipse's own axes. With the chord's midpoint as origin, the
  // start is (x1, y1) and the end (-x1, -y1).
  const double x1 = cosPhi * dx + sinPhi * dy;
  const double y1 = -sinPhi * dx + cosPhi * dy;
  // Radii too small to reach the end point grow just enough to reach it.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // From (0, 0) to (10, 0) with both radii 2, x1 is -5 and lambda 25 / 4 = 6.25, so the radii grow
  // by 2.5 to 5, half the chord.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After the radii have grown the numerator should be zero, but rounding can leave it slightly
  // negative; the max keeps the square root from giving NaN.
  double coefficient = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
  // Two ellipses of this size pass through both points, with centres on opposite sides of the
  // chord; the two flags together choose one.
  if (large == sweep) coefficient = -coefficient;
  const double cx1 = coefficient * rx * y1 / ry;
  const double cy1 = -coefficient * ry * x1 / rx;
  const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
  const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;
  const double theta1 = angleBetween(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double delta = angleBetween((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // The angle comes back as the shorter way round. When its sign disagrees with the sweep flag, a
  // full turn is added or taken off: +90 degrees without sweep becomes -270.
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;

  // Drawn about the origin unrotated, then turned and moved into place. Qt's
  // angles run counter-clockwise on screen, the grammar's clockwise.
  const double degrees = 180.0 / std::numbers::pi;
  QPainterPath arc;
  // `arcTo` joins the current position to the arc's start with a line, so the path is placed on
  // that start first.
  arc.moveTo(rx * std::cos(theta1), ry * std::sin(theta1));
  arc.arcTo(QRectF(-rx, -ry, 2 * rx, 2 * ry), -theta1 * degrees, -delta * degrees);
  const QPainterPath placed = QTransform().translate(cx, cy).rotate(rotationDegrees).map(arc);
  // Element 0 is the move to the arc's start, where `path` already stands; copying it would split
  // the subpath and spoil filling and closing.
  for (int i = 1; i < placed.elementCount(); ++i) {
    const QPainterPath::Element e = placed.elementAt(i);
    // Qt stores a cubic as three consecutive elements, so they are read together and the index
    // jumps past the two extra ones.
    if (e.type == QPainterPath::CurveToElement && i + 2 < placed.elementCount()) {
      path.cubicTo(e, placed.elementAt(i + 1), placed.elementAt(i + 2));
      i += 2;
    } else {
      path.lineTo(e);
    }
  }
  // Land exactly on the end point the data names, whatever the rounding.
  if (path.currentPosition() != to) path.lineTo(to);
}

}  // namespace

QPainterPath tvnSvgPath(QStringView data, bool *ok) {
  if (ok) *ok = false;
  Reader reader(data);
  QPainterPath path;
  // With the odd-even rule an inner subpath cuts a hole in the outer one, whichever direction it
  // is drawn in.
  path.setFillRule(Qt::OddEvenFill);
  QPointF current, subpathStart, lastControl;
  QChar previous;
  std::optional<QChar> command;
  auto fail = [&] {
    if (ok) *ok = false;
    return QPainterPath();
  };
  while (!reader.atEnd()) {
    if (auto next = reader.command()) {
      command = next;
    } else if (!command || !reader.atNumber() || command->toUpper() == u'Z') {
      // A number without a letter repeats the last command, as in "L1 1 2 2". That fails when no
      // command came before, when the last one was Z, which takes no numbers, or when the
      // character starts neither a letter nor a number.
      return fail();
    }
    const QChar c = *command;
    const bool relative = c.isLower();
    // Fixed once per command, so all points of a relative curve are measured from where the curve
    // starts, not from each other.
    const QPointF base = relative ? current : QPointF();
    auto point = [&]() -> std::optional<QPointF> {
      const auto x = reader.number();
      const auto y = x ? reader.number() : std::nullopt;
      if (!y) return std::nullopt;
      return base + QPointF(*x, *y);
    };
    switch (c.toUpper().unicode()) {
      case 'M': {
        const auto p = point();
        if (!p) return fail();
        path.moveTo(*p);
        current = subpathStart = *p;
        // Further pairs after a move are lines.
        command = relative ? QChar(u'l') : QChar(u'L');
        break;
      }
      case 'L': {
        const auto p = point();
        if (!p) return fail();
        path.lineTo(*p);
        current = *p;
        break;
      }
      case 'H': {
        const auto x = reader.number();
        if (!x) return fail();
        current.setX(relative ? current.x() + *x : *x);
        path.lineTo(current);
        break;
      }
      case 'V': {
        const auto y = reader.number();
        if (!y) return fail();
        current.setY(relative ? current.y() + *y : *y);
        path.lineTo(current);
        break;
      }
      case 'C': {
        const auto c1 = point();
        // Each read runs only if the one before it succeeded, so testing the last value covers
        // them all.
        const auto c2 = c1 ? point() : std::nullopt;
        const auto p = c2 ? point() : std::nullopt;
        if (!p) return fail();
        path.cubicTo(*c1, *c2, *p);
        lastControl = *c2;
        current = *p;
        break;
      }
      case 'S': {
        const auto c2 = point();
        const auto p = c2 ? point() : std::nullopt;
        if (!p) return fail();
        const bool follows = previous.toUpper() == u'C' || previous.toUpper() == u'S';
        // The first control point mirrors the last one about the current point: at (10, 10) with
        // the last control (8, 4) it is (12, 16). Without a preceding cubic it falls on the
        // current point.
        const QPointF c1 = follows ? 2 * current - lastControl : current;
        path.cubicTo(c1, *c2, *p);
        lastControl = *c2;
        current = *p;
        break;
      }
      case 'Q': {
        const auto c1 = point();
        const auto p = c1 ? point() : std::nullopt;
        if (!p) return fail();
        path.quadTo(*c1, *p);
        lastControl = *c1;
        current = *p;
        break;
      }
      case 'T': {
        const auto p = point();
        if (!p) return fail();
        const bool follows = previous.toUpper() == u'Q' || previous.toUpper() == u'T';
        const QPointF c1 = follows ? 2 * current - lastControl : current;
        path.quadTo(c1, *p);
        // The mirrored point is stored although the data never names it, so a chain of T commands
        // keeps reflecting.
        lastControl = c1;
        current = *p;
        break;
      }
      case 'A': {
        const auto rx = reader.number();
        const auto ry = rx ? reader.number() : std::nullopt;
        const auto rotation = ry ? reader.number() : std::nullopt;
        const auto large = rotation ? reader.flag() : std::nullopt;
        const auto sweep = large ? reader.flag() : std::nullopt;
        const auto p = sweep ? point() : std::nullopt;
        if (!p) return fail();
        appendArc(path, *rx, *ry, *rotation, *large, *sweep, *p);
        current = *p;
        break;
      }
      case 'Z':
        path.closeSubpath();
        // A relative command after Z counts from the start of the closed subpath, not from the
        // last point drawn.
        current = subpathStart;
        break;
      default:
        return fail();
    }
    // Keeps the letter just carried out, not `command`, which a move has already changed to a
    // line.
    previous = c;
  }
  // Empty or blank data also ends here: an empty path, reported as valid.
  if (ok) *ok = true;
  return path;
}

QPainterPath tvnCachedSvgPath(const QString &data, bool *ok) {
  struct Entry {
    QPainterPath path;
    bool ok = false;
  };
  static QMutex mutex;
  static QHash<QString, Entry> cache;
  // Held during parsing as well, so threads asking for the same new data parse it once, and no
  // `clear` can invalidate the entry before it is copied out.
  QMutexLocker lock(&mutex);
  auto it = cache.constFind(data);
  if (it == cache.cend()) {
    Entry entry;
    entry.path = tvnSvgPath(data, &entry.ok);
    // The icons are a fixed set; a bound keeps an unexpected stream of
    // distinct paths from growing this without end.
    if (cache.size() >= 1024) cache.clear();
    it = cache.insert(data, entry);
  }
  if (ok) *ok = it->ok;
  return it->path;
}
