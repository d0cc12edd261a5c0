#pragma once
// The account pill's and card's own snapshot: loaded at start and on every
// change of the account, and after the account page it opened has closed.
// Loads may overlap; a generation counter keeps the one started last.

#include "account_records.h"
#include "account_texts.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnAccountStatusPillState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(QString compactLabel READ compactLabel NOTIFY changed)
  Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
  Q_PROPERTY(QString iconName READ iconName NOTIFY changed)
  Q_PROPERTY(QString tone READ tone NOTIFY changed)
  Q_PROPERTY(QString actionWord READ actionWord NOTIFY changed)
  // Signed in and up to date: the pill may shrink to its icon.
  Q_PROPERTY(bool mayCollapse READ mayCollapse NOTIFY changed)
  Q_PROPERTY(int generation READ generation NOTIFY generationChanged)

 public:
  explicit TvnAccountStatusPillState(QObject *parent = nullptr);
  ~TvnAccountStatusPillState() override;

  void classBegin() override {}
  void componentComplete() override { start(); }
  // Subscribes to the account's changes and loads once.
  void start();

  bool hasSnapshot() const { return m_snapshot.has_value(); }
  QString label() const;
  QString compactLabel() const;
  QString tooltip() const;
  QString iconName() const;
  QString tone() const;
  QString actionWord() const;
  bool mayCollapse() const;
  int generation() const { return m_generation; }
  const std::optional<TvnAccountSnapshot> &snapshot() const { return m_snapshot; }

  Q_INVOKABLE void reload();
  // Opens the account page above everything shown and loads again once it has closed.
  Q_INVOKABLE void openAccount();

 signals:
  void changed();
  void generationChanged();

 private:
  tvn::account::PillLook look() const;
  QCoro::Task<> runReload();
  QCoro::Task<> runOpenAccount();
  void subscribe();

  std::optional<TvnAccountSnapshot> m_snapshot;
  int m_generation = 0;
  bool m_started = false;
  QMetaObject::Connection m_subscription;
  QMetaObject::Connection m_serviceSwap;
};
