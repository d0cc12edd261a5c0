#pragma once
// Song offers as the offers dialog lists them: a copy of the pending offers
// taken when the dialog opened, so offers a sync pass adds meanwhile wait for
// the next time.

#include "tvn_json.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <vector>

class TvnSongOfferListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The offers dialog gets its list from the host.")
  Q_PROPERTY(int count READ count CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString takeLabel READ takeLabel CONSTANT)

 public:
  enum Role { TeamNameRole = Qt::UserRole + 1, SlotLabelRole, FileNameRole, SourceCountRole, EntryRole };

  explicit TvnSongOfferListModel(std::vector<tvn::Json> offers, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  int count() const { return int(m_offers.size()); }
  QString title() const;
  QString takeLabel() const;
  // One offer's lines: "• <team> · <slot>", then "  <file> von <n> Quelle(n)".
  static QString entryText(const tvn::Json &offer);

 private:
  std::vector<tvn::Json> m_offers;
};
