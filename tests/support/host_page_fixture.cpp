/*
 * Builds the host page in a window for a test and takes it down again. The constructor prepares
 * folders, players and preferences, load() then shows the page and looks up its state object, and
 * waitForBoot() reads that object, so it may only be called after load() returned true. Lookups by
 * objectName work on the loaded page.
 */
#include "host_page_fixture.h"

#include "tvn_audio_player.h"
#include "tvn_dialog_host.h"
#include "tvn_pickers.h"
#include "tvn_preferences.h"
#include "tvn_qml_services.h"
#include "team_dialog_service.h"
#include "team_dialogs.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

namespace tvn::test::host {

HostPageFixture::HostPageFixture(Options options) : m_options(options) {
  // Comes first: isolatedHost() installs fake players and fresh preferences, which would undo the
  // next two lines.
  m_root = isolatedHost();
  tvn::audio::playerFactory() = [](TvnPlayerRole) { return tvn::audio::makeQtAudioPlayer(); };
  TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_startup_intro_enabled"), options.intro);
  m_window = std::make_unique<QmlWindow>(options.width, options.height);
}

HostPageFixture::~HostPageFixture() {
  // The page goes while the services and the dialog host's window are still set; m_root, a member,
  // is removed only after this body.
  m_window.reset();
  TvnPickerService::setInstance(nullptr);
  TvnDialogService::setInstance(nullptr);
  TvnTeamDialogs::setInstance(nullptr);
  TvnDialogHost::instance().setWindow(nullptr, nullptr);
  installFakePlayers();
}

bool HostPageFixture::load() {
  if (!m_window->load(QStringLiteral("TenvaroDesktopPage {}"))) return false;
  tvn::widgets::installDialogServices(&m_window->view(), m_window->view().engine());
  tvn::library::installTeamDialogs();
  TvnPickerService::setInstance(pickers);
  m_host = find<TenvaroDesktopPageState>(QStringLiteral("host-state"));
  return m_host != nullptr;
}

bool HostPageFixture::waitForBoot() {
  return QTest::qWaitFor([this] { return m_host->boot()->bootComplete() && !shown(QStringLiteral("host-boot-overlay")); },
                         15000);
}

QRectF HostPageFixture::rectOf(const QString &objectName) const {
  auto *item = find(objectName);
  return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

bool HostPageFixture::shown(const QString &objectName) const {
  auto *item = find(objectName);
  // isVisible() already accounts for hidden parents, while opacity() is the item's own value.
  return item && item->isVisible() && item->opacity() > 0;
}

QStringList HostPageFixture::shownNames(const QString &prefix) const {
  QStringList names;
  for (auto *item : page()->findChildren<QQuickItem *>())
    if (item->objectName().startsWith(prefix) && item->isVisible() && item->opacity() > 0) names << item->objectName();
  names.sort();
  return names;
}

void HostPageFixture::click(const QString &objectName) {
  auto *item = find(objectName);
  QVERIFY2(item, qPrintable(objectName + " not found"));
  m_window->click(item);
}

void HostPageFixture::resize(int width, int height) {
  m_window->view().resize(width, height);
  QCoreApplication::processEvents();
}

QString HostPageFixture::writeTone(const QString &path, double seconds) {
  const int rate = 44100;
  // 0.5 seconds give 22050 frames and, at two bytes each, 44100 bytes of data.
  const auto frames = qint32(std::lround(rate * seconds));
  QByteArray data(frames * 2, Qt::Uninitialized);
  for (qint32 i = 0; i < frames; ++i)
    qToLittleEndian(qint16(std::lround(8000.0 * std::sin(2 * M_PI * 440.0 * i / rate))), data.data() + 2 * i);
  QByteArray header("RIFF");
  auto u32 = [&header](quint32 v) {
    char bytes[4];
    qToLittleEndian(v, bytes);
    header.append(bytes, 4);
  };
  auto u16 = [&header](quint16 v) {
    char bytes[2];
    qToLittleEndian(v, bytes);
    header.append(bytes, 2);
  };
  // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the fmt chunk and 8
  // for the head of the data chunk make 36, so 0.5 seconds give 44136.
  u32(36 + quint32(data.size()));
  header.append("WAVEfmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  // Bytes per second, 88200, followed by bytes per frame and bits per sample.
  u32(rate * 2);
  u16(2);
  u16(16);
  header.append("data");
  u32(quint32(data.size()));
  return writeFile(path, header + data);
}

}  // namespace tvn::test::host
