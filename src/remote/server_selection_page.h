#pragma once
// Switching the remote to another host: the page that searches the network,
// lists each host once and checks the one chosen, and the remote's room that
// knows whether such a page is open and how discoveries and pages are made.
// The current connection stays until a chosen host has answered.

#include "server_discovery.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <qcoro/qcorotask.h>

class TvnServerSelectionPageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its server selection.")
  Q_PROPERTY(bool searching READ searching NOTIFY changed)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)
  Q_PROPERTY(bool closed READ closed NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  // {uri, hostName, status, subtitle, current} of the current host's entry.
  Q_PROPERTY(QVariantMap currentEntry READ currentEntry NOTIFY changed)
  // The other hosts found, sorted by name.
  Q_PROPERTY(QVariantList otherEntries READ otherEntries NOTIFY changed)
  // The line under the list while a search or a check runs, else empty.
  Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
  // "No other servers found…" when nothing runs and no other host was found.
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

 public:
  using ScanFn = std::function<QCoro::Task<>(TvnServerDiscovery::Found)>;
  using VerifyFn = std::function<QCoro::Task<TvnRemoteServerConnection>(QUrl)>;
  using ScanQrFn = std::function<QCoro::Task<std::optional<QString>>()>;

  TvnServerSelectionPageState(TvnRemoteServer currentServer, bool currentConnected, ScanFn onScan, VerifyFn onVerify,
                              ScanQrFn onScanQr, QObject *parent = nullptr);

  bool searching() const { return m_searching; }
  bool checking() const { return m_checking; }
  bool closed() const { return m_closed; }
  QString errorText() const;
  QVariantMap currentEntry() const;
  QVariantList otherEntries() const;
  QString progressText() const;
  QString emptyText() const;
  // The found hosts by address, in the order found.
  const std::vector<std::pair<QString, TvnRemoteServer>> &servers() const { return m_servers; }
  // What the page closed with: the chosen host's answer, or none.
  const std::optional<TvnRemoteServerConnection> &result() const { return m_result; }

  // Each started without waiting; the task forms let a caller wait.
  Q_INVOKABLE void search();
  Q_INVOKABLE void submit(const QString &text);
  Q_INVOKABLE void choose(const QString &uri);
  Q_INVOKABLE void scanQr();
  // Back navigation: closes without a result; always allowed.
  Q_INVOKABLE void leave();
  QCoro::Task<> searchTask();
  QCoro::Task<> submitTask(QString text);
  QCoro::Task<> chooseTask(QUrl uri);
  QCoro::Task<> scanQrTask();

  // One host the search found, merged so each host shows once.
  void merge(const TvnRemoteServer &found);
  // The texts in English rather than German.
  void setEnglish(bool english);

 signals:
  void changed();
  // The page is to go: by back navigation, the connected host chosen, or a
  // host checked.
  void finished();

 private:
  QVariantMap entry(const TvnRemoteServer &server, const QString &status) const;
  void close(std::optional<TvnRemoteServerConnection> result);
  void setError(std::optional<const char *> error);

  TvnRemoteServer m_currentServer;
  bool m_currentConnected;
  ScanFn m_onScan;
  VerifyFn m_onVerify;
  ScanQrFn m_onScanQr;
  std::vector<std::pair<QString, TvnRemoteServer>> m_servers;
  bool m_searching = false;
  bool m_checking = false;
  bool m_closed = false;
  std::optional<const char *> m_error;  // its German source text
  std::optional<TvnRemoteServerConnection> m_result;
  bool m_english = false;
};

// The remote page's room for switching hosts: whether the selection is
// open, and the seams that make discoveries and open the two pages.
class TvnRemoteServerSelection : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its server selection room.")
  Q_PROPERTY(bool open READ open NOTIFY openChanged)
  // The application's discovery type, made anew for each selection.
  Q_PROPERTY(QQmlComponent *discoveryComponent READ discoveryComponent WRITE setDiscoveryComponent NOTIFY
                 discoveryComponentChanged)
  // The language the screens speak; the page binds the application's.
  Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY englishChanged)

 public:
  using DiscoveryFactory = std::function<TvnServerDiscovery *()>;
  // Shows the page and completes when it has closed.
  using PageOpener = std::function<QCoro::Task<>(TvnServerSelectionPageState *)>;
  // The scanner page: the trimmed text it hands back, or none.
  using ScannerOpener = std::function<QCoro::Task<std::optional<QString>>()>;

  explicit TvnRemoteServerSelection(QObject *parent = nullptr);

  bool open() const { return m_open; }
  void setOpen(bool open);
  QQmlComponent *discoveryComponent() const { return m_discoveryComponent; }
  void setDiscoveryComponent(QQmlComponent *component);
  bool english() const { return m_english; }
  void setEnglish(bool english);

  // A new discovery, owned by the caller.
  TvnServerDiscovery *makeDiscovery() const;
  QCoro::Task<> openPage(TvnServerSelectionPageState *page) const { return m_pageOpener(page); }
  QCoro::Task<std::optional<QString>> openScanner() const { return m_scannerOpener(); }

  // Seams; the defaults open the real pages through the dialog host.
  void setDiscoveryFactory(DiscoveryFactory factory) { m_discoveryFactory = std::move(factory); }
  void setPageOpener(PageOpener opener) { m_pageOpener = std::move(opener); }
  void setScannerOpener(ScannerOpener opener) { m_scannerOpener = std::move(opener); }

 signals:
  void openChanged();
  void discoveryComponentChanged();
  void englishChanged();

 private:
  bool m_open = false;
  bool m_english = false;
  QPointer<QQmlComponent> m_discoveryComponent;
  DiscoveryFactory m_discoveryFactory;
  PageOpener m_pageOpener;
  ScannerOpener m_scannerOpener;
};
