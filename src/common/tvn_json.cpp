#include "tvn_json.h"

#include "tvn_text.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>

namespace tvn {

QByteArray jsonToBytes(const Json &value) {
  // Replace invalid UTF-8 instead of throwing: strings reach us from QString, which is
  // always valid, but a std::string built elsewhere may not be.
  const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(text.data(), qsizetype(text.size()));
}

QString jsonToString(const Json &value) { return QString::fromUtf8(jsonToBytes(value)); }

std::optional<Json> parseJson(QByteArrayView bytes) {
  if (!decodeUtf8Strict(bytes)) return std::nullopt;
  Json parsed = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::optional<Json> parseJson(const QString &text) { return parseJson(QByteArrayView(text.toUtf8())); }

Json jsonFromVariant(const QVariant &value) {
  if (!value.isValid() || value.isNull()) return nullptr;
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
      return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
      return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case QMetaType::QString:
      return value.toString().toStdString();
    case QMetaType::QByteArray:
      return value.toByteArray().toStdString();
    case QMetaType::QDateTime:
      return value.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    default:
      break;
  }
  if (value.canConvert<QVariantMap>() && value.typeId() != QMetaType::QStringList &&
      value.typeId() != QMetaType::QVariantList) {
    Json object = Json::object();
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) object[it.key().toStdString()] = jsonFromVariant(it.value());
    return object;
  }
  if (value.canConvert<QVariantList>()) {
    Json array = Json::array();
    for (const QVariant &item : value.toList()) array.push_back(jsonFromVariant(item));
    return array;
  }
  return value.toString().toStdString();
}

QVariant jsonToVariant(const Json &value) {
  switch (value.type()) {
    case Json::value_t::null:
      return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return qlonglong(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return qulonglong(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      return QString::fromStdString(value.get<std::string>());
    case Json::value_t::array: {
      QVariantList list;
      list.reserve(qsizetype(value.size()));
      for (const auto &item : value) list.push_back(jsonToVariant(item));
      return list;
    }
    case Json::value_t::object: {
      QVariantMap map;
      for (auto it = value.begin(); it != value.end(); ++it)
        map.insert(QString::fromStdString(it.key()), jsonToVariant(it.value()));
      return map;
    }
    default:
      return {};
  }
}


}  // namespace tvn
