/*
 * Stores settings by key. The base class turns bool, integer and double values into text and back
 * through getString and setString, and two stores sit beneath it: one on an INI file and one on a
 * map guarded by a mutex. In the INI store a text lives either in the INI or, when large, in its
 * own file; getString looks at the file first, and a write clears the place it does not use.
 */
#include "tvn_preferences.h"

#include "tvn_files.h"
#include "tvn_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QSettings>
#include <cmath>

namespace {
std::shared_ptr<TvnPreferenceStore> &installedStore() {
  static std::shared_ptr<TvnPreferenceStore> store;
  return store;
}
}  // namespace

TvnPreferenceStore &TvnPreferenceStore::instance() {
  // The default store is built on first use, so the path follows the XDG variables as they are
  // then; redirect them or install a store before that.
  auto &store = installedStore();
  if (!store) store = std::make_shared<TvnSettingsPreferenceStore>(tvn::paths::preferencesFile());
  return *store;
}

std::shared_ptr<TvnPreferenceStore> TvnPreferenceStore::shared() {
  // Called for its side effect: it fills the slot, so the pointer returned is not null.
  instance();
  return installedStore();
}

// Passing null empties the slot, and the next instance() builds a new INI store from the current
// path.
void TvnPreferenceStore::setInstance(std::shared_ptr<TvnPreferenceStore> store) { installedStore() = std::move(store); }

std::optional<bool> TvnPreferenceStore::getBool(const QString &key) const {
  const auto text = getString(key);
  if (!text) return std::nullopt;
  if (*text == QLatin1String("true")) return true;
  if (*text == QLatin1String("false")) return false;
  // Other text, such as "1" or "TRUE", reads as unset rather than false, leaving the caller to
  // apply its default.
  return std::nullopt;
}

bool TvnPreferenceStore::setUtf8Concurrently(const QString &key, const QByteArray &utf8) {
  return setStringConcurrently(key, QString::fromUtf8(utf8));
}

bool TvnPreferenceStore::setBool(const QString &key, bool value) {
  return setString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<qint64> TvnPreferenceStore::getInt(const QString &key) const {
  const auto text = getString(key);
  if (!text) return std::nullopt;
  bool ok = false;
  const qint64 v = text->trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

bool TvnPreferenceStore::setInt(const QString &key, qint64 value) { return setString(key, QString::number(value)); }

std::optional<double> TvnPreferenceStore::getDouble(const QString &key) const {
  const auto text = getString(key);
  if (!text) return std::nullopt;
  bool ok = false;
  const double v = text->trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool TvnPreferenceStore::setDouble(const QString &key, double value) {
  // Infinity and NaN are refused because getDouble would reject them on reading; the old value
  // stays.
  if (!std::isfinite(value)) return false;
  // 17 significant digits bring every finite double back exactly: 0.1 is stored as
  // 0.10000000000000001 and reads back as 0.1.
  return setString(key, QString::number(value, 'g', 17));
}

// --- QSettings ---------------------------------------------------------------

TvnSettingsPreferenceStore::TvnSettingsPreferenceStore(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {
  const QFileInfo ini(m_settings->fileName());
  // For /a/Tenvaro.ini this is /a/Tenvaro.values. The path is absolute, so a later change of
  // working directory does not move it.
  m_largeValuesDir = ini.absoluteDir().filePath(ini.completeBaseName() + QStringLiteral(".values"));
}

TvnSettingsPreferenceStore::~TvnSettingsPreferenceStore() = default;

QString TvnSettingsPreferenceStore::filePath() const { return m_settings->fileName(); }

// The dot has to be listed because percent-encoding normally leaves it alone: the key ".." would
// otherwise name the parent folder, and instead becomes "%2E%2E".
QString TvnSettingsPreferenceStore::largeValueFile(const QString &key) const {
  // Keys are the program's own; encoded all the same, so none can name
  // another folder.
  return m_largeValuesDir + QLatin1Char('/') +
         QString::fromLatin1(QUrl::toPercentEncoding(key, QByteArray(), QByteArrayLiteral("./~")));
}

std::optional<QString> TvnSettingsPreferenceStore::readLargeValue(const QString &key) const {
  // Bounded like the document it copies: a FIFO or device in its place reads as no copy.
  auto read = tvn::files::readRegularFile(largeValueFile(key));
  // Any failed read, not just a missing file, counts as no large value, and getString then falls
  // back to the INI.
  if (!read.bytes) return std::nullopt;
  return QString::fromUtf8(*read.bytes);
}

bool TvnSettingsPreferenceStore::removeLargeValue(const QString &key) {
  const QString path = largeValueFile(key);
  // A missing file is success, since a key that only held small values has none.
  return !QFileInfo::exists(path) || QFile::remove(path);
}

std::optional<QString> TvnSettingsPreferenceStore::getString(const QString &key) const {
  if (auto large = readLargeValue(key)) return large;
  const QVariant v = m_settings->value(key);
  if (!v.isValid()) return std::nullopt;
  // QSettings reads an INI value with unquoted commas as a list; joining it again makes one,two
  // the text "one,two".
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
  return v.toString();
}

bool TvnSettingsPreferenceStore::write(const QString &key, const QVariant &value) {
  QDir().mkpath(QFileInfo(m_settings->fileName()).absolutePath());
  m_settings->setValue(key, value);
  // setValue changes only memory; the status tells about the disk once sync has run.
  m_settings->sync();
  return m_settings->status() == QSettings::NoError;
}

bool TvnSettingsPreferenceStore::storeLargeValue(QSettings &settings, const QString &key, const QByteArray &utf8) {
  // The new file first: until the INI's old copy is gone, the file wins.
  try {
    QDir().mkpath(m_largeValuesDir);
    tvn::files::writeFileAtomic(largeValueFile(key), utf8);
  } catch (const tvn::files::FileError &) {
    // Nothing has been removed from the INI yet, so a value held there survives the failure.
    return false;
  }
  // Checking first avoids rewriting the whole INI when it has no copy to drop.
  if (settings.contains(key)) {
    settings.remove(key);
    settings.sync();
  }
  return true;
}

bool TvnSettingsPreferenceStore::storeString(QSettings &settings, const QString &key, const QString &value) {
  QDir().mkpath(QFileInfo(settings.fileName()).absolutePath());
  // A UTF-16 unit needs at most 3 bytes in UTF-8, so a shorter text cannot reach the limit and
  // skips the conversion. 21,845 units give at most 65,535 bytes, under 65,536; from 21,846 on the
  // bytes are really counted, and plain ASCII of that length still goes to the INI.
  const QByteArray bytes = value.size() * 3 >= kLargeValueBytes ? value.toUtf8() : QByteArray();
  if (bytes.size() >= kLargeValueBytes) return storeLargeValue(settings, key, bytes);
  settings.setValue(key, value);
  settings.sync();
  // The order matters: the large file is deleted only after the INI write succeeded, so a failed
  // write does not lose the old value.
  return settings.status() == QSettings::NoError && removeLargeValue(key);
}

bool TvnSettingsPreferenceStore::setString(const QString &key, const QString &value) {
  return storeString(*m_settings, key, value);
}

std::optional<QStringList> TvnSettingsPreferenceStore::getStringList(const QString &key) const {
  // setStringList writes lists to the INI whatever their size, so no separate file is consulted.
  const QVariant v = m_settings->value(key);
  if (!v.isValid()) return std::nullopt;
  if (v.typeId() == QMetaType::QStringList) return v.toStringList();
  // QSettings reads a one-element list back as a plain string.
  const QString text = v.toString();
  if (text.isEmpty()) return QStringList();
  return QStringList{text};
}

bool TvnSettingsPreferenceStore::setStringList(const QString &key, const QStringList &value) {
  return write(key, QVariant(value)) && removeLargeValue(key);
}

bool TvnSettingsPreferenceStore::remove(const QString &key) {
  m_settings->remove(key);
  m_settings->sync();
  return m_settings->status() == QSettings::NoError && removeLargeValue(key);
}

bool TvnSettingsPreferenceStore::contains(const QString &key) const {
  // A large value has no INI entry, so both places must be checked.
  return m_settings->contains(key) || QFileInfo::exists(largeValueFile(key));
}

bool TvnSettingsPreferenceStore::setStringConcurrently(const QString &key, const QString &value) {
  // A QSettings object must not be used by two threads at once, so the worker writes through its
  // own.
  QSettings settings(m_settings->fileName(), QSettings::IniFormat);
  return storeString(settings, key, value);
}

bool TvnSettingsPreferenceStore::setUtf8Concurrently(const QString &key, const QByteArray &utf8) {
  QSettings settings(m_settings->fileName(), QSettings::IniFormat);
  if (utf8.size() < kLargeValueBytes) return storeString(settings, key, QString::fromUtf8(utf8));
  // storeString would create the INI's folder, but this path bypasses it.
  QDir().mkpath(QFileInfo(settings.fileName()).absolutePath());
  return storeLargeValue(settings, key, utf8);
}

// --- memory ------------------------------------------------------------------

std::optional<QString> TvnMemoryPreferenceStore::getString(const QString &key) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_values.constFind(key);
  if (it == m_values.cend()) return std::nullopt;
  // Joined with commas as in the INI store, so both give the same text for a list.
  if (it->typeId() == QMetaType::QStringList) return it->toStringList().join(QLatin1Char(','));
  return it->toString();
}

bool TvnMemoryPreferenceStore::setString(const QString &key, const QString &value) {
  std::lock_guard lock(m_mutex);
  // A simulated failure leaves the old value in place.
  if (failWrites) return false;
  m_values.insert(key, value);
  return true;
}

std::optional<QStringList> TvnMemoryPreferenceStore::getStringList(const QString &key) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_values.constFind(key);
  if (it == m_values.cend()) return std::nullopt;
  if (it->typeId() == QMetaType::QStringList) return it->toStringList();
  return QStringList{it->toString()};
}

bool TvnMemoryPreferenceStore::setStringList(const QString &key, const QStringList &value) {
  std::lock_guard lock(m_mutex);
  if (failWrites) return false;
  m_values.insert(key, value);
  return true;
}

bool TvnMemoryPreferenceStore::remove(const QString &key) {
  std::lock_guard lock(m_mutex);
  if (failWrites) return false;
  m_values.remove(key);
  return true;
}

bool TvnMemoryPreferenceStore::contains(const QString &key) const {
  std::lock_guard lock(m_mutex);
  return m_values.contains(key);
}

bool TvnMemoryPreferenceStore::setStringConcurrently(const QString &key, const QString &value) {
  // setString takes the mutex itself; locking here as well would deadlock, since std::mutex is not
  // recursive.
  return setString(key, value);
}
