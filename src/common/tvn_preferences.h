#pragma once
// The key-value preference store. Every `tvn_` setting goes through this seam so
// tests can give each case its own file or an in-memory store.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <mutex>
#include <optional>

class QSettings;

class TvnPreferenceStore {
 public:
  virtual ~TvnPreferenceStore() = default;

  virtual std::optional<QString> getString(const QString &key) const = 0;
  virtual bool setString(const QString &key, const QString &value) = 0;
  virtual std::optional<bool> getBool(const QString &key) const;
  virtual bool setBool(const QString &key, bool value);
  virtual std::optional<qint64> getInt(const QString &key) const;
  virtual bool setInt(const QString &key, qint64 value);
  virtual std::optional<double> getDouble(const QString &key) const;
  virtual bool setDouble(const QString &key, double value);
  virtual std::optional<QStringList> getStringList(const QString &key) const = 0;
  virtual bool setStringList(const QString &key, const QStringList &value) = 0;
  virtual bool remove(const QString &key) = 0;
  virtual bool contains(const QString &key) const = 0;
  // setString for a worker thread, safe while the UI thread uses the store:
  // large values are written off the UI thread.
  virtual bool setStringConcurrently(const QString &key, const QString &value) = 0;
  // The same for a text that is UTF-8 already: a store that keeps large values
  // as bytes writes them as they are, without a UTF-16 copy and back.
  virtual bool setUtf8Concurrently(const QString &key, const QByteArray &utf8);

  // The process-wide store. Until one is installed, the INI file under the XDG
  // config folder is used.
  static TvnPreferenceStore &instance();
  // The same store, for a worker to hold while it writes.
  static std::shared_ptr<TvnPreferenceStore> shared();
  static void setInstance(std::shared_ptr<TvnPreferenceStore> store);
};

// The real store: an INI file (General section) read and written with QSettings.
// Writes are synced at once so a crash loses nothing already set.
//
// A text value of kLargeValueBytes or more (the copy of a big library's state
// document) is kept in a file of its own in a folder beside the INI
// ("Tenvaro.values/<key>" beside "Tenvaro.ini"), replaced atomically. QSettings
// rewrites the whole INI on every sync and holds one lock per file while it
// does, for every thread of the process: with megabytes in it, each small
// setting written, and each one read while a worker stores the copy, would
// wait for the megabytes. A value found in the INI itself is still read from
// there until it is next written.
class TvnSettingsPreferenceStore final : public TvnPreferenceStore {
 public:
  explicit TvnSettingsPreferenceStore(const QString &iniPath);
  ~TvnSettingsPreferenceStore() override;

  std::optional<QString> getString(const QString &key) const override;
  bool setString(const QString &key, const QString &value) override;
  std::optional<QStringList> getStringList(const QString &key) const override;
  bool setStringList(const QString &key, const QStringList &value) override;
  bool remove(const QString &key) override;
  bool contains(const QString &key) const override;
  // Through a settings object of the calling thread on the same file, which
  // Qt keeps in step with this store's own.
  bool setStringConcurrently(const QString &key, const QString &value) override;
  bool setUtf8Concurrently(const QString &key, const QByteArray &utf8) override;

  QString filePath() const;
  // Where a large value of `key` is kept.
  QString largeValueFile(const QString &key) const;

  static constexpr qsizetype kLargeValueBytes = 64 * 1024;

 private:
  bool write(const QString &key, const QVariant &value);
  // Stores a text through `settings` (this store's own, or one of a worker
  // thread on the same file): a large one in its file, a small one in the INI,
  // and whichever place it does not use is cleared.
  bool storeString(QSettings &settings, const QString &key, const QString &value);
  bool storeLargeValue(QSettings &settings, const QString &key, const QByteArray &utf8);
  std::optional<QString> readLargeValue(const QString &key) const;
  bool removeLargeValue(const QString &key);
  std::unique_ptr<QSettings> m_settings;
  QString m_largeValuesDir;
};

// A store in memory, for tests and for runs that must not touch the disk.
class TvnMemoryPreferenceStore final : public TvnPreferenceStore {
 public:
  std::optional<QString> getString(const QString &key) const override;
  bool setString(const QString &key, const QString &value) override;
  std::optional<QStringList> getStringList(const QString &key) const override;
  bool setStringList(const QString &key, const QStringList &value) override;
  bool remove(const QString &key) override;
  bool contains(const QString &key) const override;
  bool setStringConcurrently(const QString &key, const QString &value) override;

  bool failWrites = false;  // lets a test see how callers treat a failed write

 private:
  mutable std::mutex m_mutex;
  QMap<QString, QVariant> m_values;
};
