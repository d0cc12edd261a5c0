/*
 * Offers QML the rows last given to setRows, which compares them with the old ones and signals
 * only what differs. The note is not stored but worded from the row at each read, so a change of
 * language needs no new rows, just a signal for NoteRole.
 */
#include "peer_list_model.h"

#include "tvn_locale_controller.h"

#include <QCoreApplication>

TvnStageLinkPeerListModel::TvnStageLinkPeerListModel(QObject *parent) : QAbstractListModel(parent) {
  connect(&TvnLocaleController::instance(), &TvnLocaleController::languageChanged, this, [this] {
    // An empty list has no last row to name, so nothing is signalled for it.
    if (!m_rows.empty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1), {NoteRole});
  });
}

int TvnStageLinkPeerListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

QString TvnStageLinkPeerListModel::noteOf(const Row &row) {
  if (!row.refusesUs) return {};
  return QCoreApplication::translate("peer_list_model", "Dieses Gerät ist bei %1 nicht gekoppelt").arg(row.name);
}

QVariant TvnStageLinkPeerListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size())) return {};
  const Row &row = m_rows[std::size_t(index.row())];
  switch (role) {
    case NameRole: return row.name;
    case AddressRole: return row.address;
    case NoteRole: return noteOf(row);
    default: return {};
  }
}

QHash<int, QByteArray> TvnStageLinkPeerListModel::roleNames() const {
  return {{NameRole, "name"}, {AddressRole, "address"}, {NoteRole, "note"}};
}

void TvnStageLinkPeerListModel::setRows(std::vector<Row> rows) {
  if (rows == m_rows) return;
  // Compared position by position, so the same addresses in another order count as a different
  // list and reset the model.
  const bool sameAddresses = rows.size() == m_rows.size() &&
                             std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                        [](const Row &a, const Row &b) { return a.address == b.address; });
  if (!sameAddresses) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    return;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] == m_rows[i]) continue;
    m_rows[i] = rows[i];
    // The address is equal here and is left out. The note goes with the name because its text
    // contains the name.
    emit dataChanged(index(int(i)), index(int(i)), {NameRole, NoteRole});
  }
}
