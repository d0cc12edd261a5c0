/*
 * Presents a fixed list of song offers as rows and German wording for a QML dialog. The
 * constructor takes the offers over and nothing here alters them afterwards, so no change signals
 * are sent. data() reads each role from the offer's JSON and leaves the slot wording and the list
 * of sources to TvnPeerSync, and entryText() joins the same pieces into one block of text.
 */
#include "song_offer_list_model.h"

#include "peer_sync.h"
#include "state_values.h"

using tvn::state::textOf;

TvnSongOfferListModel::TvnSongOfferListModel(std::vector<tvn::Json> offers, QObject *parent)
    : QAbstractListModel(parent), m_offers(std::move(offers)) {}

int TvnSongOfferListModel::rowCount(const QModelIndex &parent) const {
  // A flat list: a row has no children, so a valid parent must give 0.
  return parent.isValid() ? 0 : int(m_offers.size());
}

QVariant TvnSongOfferListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const tvn::Json &offer = m_offers[std::size_t(index.row())];
  switch (role) {
    case TeamNameRole: return textOf(offer, "teamName");
    case SlotLabelRole: return TvnPeerSync::stageLinkSongLabel(offer);
    case FileNameRole: return textOf(offer, "fileName");
    case SourceCountRole: return int(TvnPeerSync::stageLinkOfferSources(offer).size());
    case EntryRole: return entryText(offer);
    default: return {};
  }
}

QHash<int, QByteArray> TvnSongOfferListModel::roleNames() const {
  return {{TeamNameRole, "teamName"},
          {SlotLabelRole, "slotLabel"},
          {FileNameRole, "fileName"},
          {SourceCountRole, "sourceCount"},
          {EntryRole, "entry"}};
}

QString TvnSongOfferListModel::title() const {
  return count() == 1 ? QStringLiteral("Andere Liedversion verfügbar")
                      : QString::number(count()) + QStringLiteral(" Liedänderungen verfügbar");
}

QString TvnSongOfferListModel::takeLabel() const {
  return count() == 1 ? QStringLiteral("Neuere Version übernehmen") : QStringLiteral("Alle Änderungen übernehmen");
}

QString TvnSongOfferListModel::entryText(const tvn::Json &offer) {
  const auto sources = TvnPeerSync::stageLinkOfferSources(offer).size();
  // The plural ending depends on the number of sources: 1 gives "1 Quelle", while 0 or 3 give "0
  // Quellen" and "3 Quellen".
  return QStringLiteral("• ") + textOf(offer, "teamName") + QStringLiteral(" · ") +
         TvnPeerSync::stageLinkSongLabel(offer) + QStringLiteral("\n  ") + textOf(offer, "fileName") +
         QStringLiteral(" von ") + QString::number(sources) + QStringLiteral(" Quelle") +
         (sources == 1 ? QString() : QStringLiteral("n"));
}
