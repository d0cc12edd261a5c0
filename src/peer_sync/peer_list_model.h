#pragma once
// The connected peers as the peer-sync section lists them: each one's name as
// shown, its address, and, when its host refuses this device's events, why.

#include <QAbstractListModel>
#include <QQmlEngine>
#include <QString>
#include <vector>

class TvnStageLinkPeerListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The peer-sync room keeps its list of peers.")

 public:
  enum Role { NameRole = Qt::UserRole + 1, AddressRole, NoteRole };
  struct Row {
    QString address;
    QString name;  // as shown: the host's name, else its address
    bool refusesUs = false;
    bool operator==(const Row &) const = default;
  };

  explicit TvnStageLinkPeerListModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  void setRows(std::vector<Row> rows);
  const std::vector<Row> &rows() const { return m_rows; }
  // The row's note in the active language; empty while nothing is wrong.
  static QString noteOf(const Row &row);

 private:
  std::vector<Row> m_rows;
};
