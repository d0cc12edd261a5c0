/*
 * Turns a free-text category into a short upper-case code, sorts it into an age group by the
 * code's first letter, and picks three pill colours for that group. The calls form a chain:
 * colors() asks categoryPillColors(), which asks categoryGroup(), which asks categoryCode(). A
 * change to the code rules therefore also moves categories between groups and colours. Apart from
 * regular expressions built once, nothing is kept between calls.
 */
#include "category_pills.h"

#include <QRegularExpression>

QString tvn::library::categoryCode(const QString &category) {
  const QString trimmed = category.trimmed();
  // The dash keeps the code from being empty; categoryGroup() reads the first character without
  // testing the length.
  if (trimmed.isEmpty()) return QStringLiteral("-");
  // "Junior Coed (J2)": the first parenthesised part, unless it is blank.
  static const QRegularExpression parenthesised(QStringLiteral(R"(\(([^)]+)\))"));
  if (const auto m = parenthesised.match(category); m.hasMatch()) {
    const QString inner = m.captured(1).trimmed();
    if (!inner.isEmpty()) return inner.toUpper();
  }
  // "u16 coed": a code already, written out.
  static const QRegularExpression leadingCode(QStringLiteral("^[A-Za-z]{1,4}[0-9]"));
  if (leadingCode.match(trimmed).hasMatch()) return trimmed.toUpper();
  // Otherwise the initials of at most four words.
  static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
  QString initials;
  // "Mini Cheer" gives MC. Upper-casing comes before the cut because it can lengthen text (ß
  // becomes SS), so the result stays within four characters.
  for (const QString &word : trimmed.split(blanks, Qt::SkipEmptyParts)) initials += word.at(0);
  return initials.toUpper().left(4);
}

QString tvn::library::categoryGroup(const QString &category) {
  const QString code = categoryCode(category);
  // "Junior Coed (J2)" has the code J2 and lands in junior; "u16" becomes U16, matches no letter
  // here and lands in other.
  switch (code.at(0).unicode()) {
    case 'M': return QStringLiteral("mini");
    case 'P': return QStringLiteral("primary");
    case 'Y': return QStringLiteral("youth");
    case 'J': return QStringLiteral("junior");
    case 'S': return QStringLiteral("senior");
    default: return QStringLiteral("other");
  }
}

tvn::library::PillColors tvn::library::categoryPillColors(const QString &category) {
  const QString group = categoryGroup(category);
  // Each age group's own fill, edge and text: a table of its own, not roles
  // of the page's look.
  auto argb = [](const char *text) { return QColor::fromString(QLatin1String(text)); };
  if (group == QLatin1String("mini")) return {argb("#3338BDF8"), argb("#7338BDF8"), argb("#F2BAE6FD")};
  if (group == QLatin1String("primary")) return {argb("#3322C55E"), argb("#7322C55E"), argb("#F2BBF7D0")};
  if (group == QLatin1String("youth")) return {argb("#330EA5E9"), argb("#730EA5E9"), argb("#F2BAE6FD")};
  if (group == QLatin1String("junior")) return {argb("#33F59E0B"), argb("#8CF59E0B"), argb("#F2FEF3C7")};
  if (group == QLatin1String("senior")) return {argb("#3814B8A6"), argb("#8014B8A6"), argb("#F299F6E4")};
  return {argb("#3394A3B8"), argb("#7394A3B8"), argb("#F2E2E8F0")};
}

QVariantMap TvnCategoryPills::colors(const QString &category) const {
  const auto c = tvn::library::categoryPillColors(category);
  return {{QStringLiteral("fill"), c.fill}, {QStringLiteral("border"), c.border}, {QStringLiteral("text"), c.text}};
}
