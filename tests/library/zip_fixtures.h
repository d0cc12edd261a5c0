#pragma once
// Zip archives made byte by byte, so a test can say exactly what a hostile
// archive declares: raw names (NUL, invalid UTF-8, backslashes), sizes and
// CRCs that lie, links, folders, encryption flags and unknown methods.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>
#include <zlib.h>

namespace tvn::test::zipfix {

struct RawEntry {
  QByteArray name;
  QByteArray data;                       // the content as it inflates
  bool deflate = false;
  std::optional<QByteArray> stored;      // the bytes stored, when not made from `data`
  std::optional<quint64> declaredSize;   // the uncompressed size written to the headers
  std::optional<quint32> crc;            // the CRC written to the headers
  quint16 method = 0xFFFF;               // written method; 0xFFFF: from `deflate`
  quint16 flags = 0x0800;                // UTF-8 names
  quint16 madeBy = 0x031E;               // Unix, 3.0
  quint32 externalAttributes = (0100644u << 16);
};

inline QByteArray rawDeflate(const QByteArray &data) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(int(z.total_out));
  deflateEnd(&z);
  return out;
}

// A raw deflate stream of `megabytes` MiB of zeros, made from one compressed
// MiB repeated (a full flush makes each piece independent of the ones before).
inline QByteArray deflatedZeros(int megabytes) {
  const QByteArray zeros(1 << 20, '\0');
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  QByteArray piece(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
  z.avail_in = uInt(zeros.size());
  z.next_out = reinterpret_cast<Bytef *>(piece.data());
  z.avail_out = uInt(piece.size());
  deflate(&z, Z_FULL_FLUSH);
  piece.resize(int(piece.size() - z.avail_out));
  QByteArray tail(64, '\0');
  z.next_out = reinterpret_cast<Bytef *>(tail.data());
  z.avail_out = uInt(tail.size());
  deflate(&z, Z_FINISH);
  tail.resize(int(tail.size() - z.avail_out));
  deflateEnd(&z);
  QByteArray out;
  out.reserve(piece.size() * megabytes + tail.size());
  for (int i = 0; i < megabytes; ++i) out += piece;
  return out + tail;
}

namespace detail {
inline void put16(QByteArray &b, quint16 v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}
inline void put32(QByteArray &b, quint32 v) {
  put16(b, quint16(v & 0xFFFF));
  put16(b, quint16(v >> 16));
}
inline void put64(QByteArray &b, quint64 v) {
  put32(b, quint32(v & 0xFFFFFFFFu));
  put32(b, quint32(v >> 32));
}
}  // namespace detail

inline QByteArray makeZip(const std::vector<RawEntry> &entries) {
  using namespace detail;
  QByteArray out, central;
  for (const RawEntry &e : entries) {
    const QByteArray stored = e.stored ? *e.stored : (e.deflate ? rawDeflate(e.data) : e.data);
    const quint16 method = e.method != 0xFFFF ? e.method : (e.deflate ? 8 : 0);
    const quint32 crc = e.crc ? *e.crc : quint32(crc32(0, reinterpret_cast<const Bytef *>(e.data.constData()), uInt(e.data.size())));
    const quint64 size = e.declaredSize ? *e.declaredSize : quint64(e.data.size());
    const bool zip64 = size >= 0xFFFFFFFFu;
    QByteArray extra;
    if (zip64) {
      put16(extra, 0x0001);
      put16(extra, 16);
      put64(extra, size);
      put64(extra, quint64(stored.size()));
    }
    const quint32 offset = quint32(out.size());
    put32(out, 0x04034b50);
    put16(out, zip64 ? 45 : 20);
    put16(out, e.flags);
    put16(out, method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, crc);
    put32(out, zip64 ? 0xFFFFFFFFu : quint32(stored.size()));
    put32(out, zip64 ? 0xFFFFFFFFu : quint32(size));
    put16(out, quint16(e.name.size()));
    put16(out, quint16(extra.size()));
    out += e.name;
    out += extra;
    out += stored;

    put32(central, 0x02014b50);
    put16(central, e.madeBy);
    put16(central, zip64 ? 45 : 20);
    put16(central, e.flags);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x21);
    put32(central, crc);
    put32(central, zip64 ? 0xFFFFFFFFu : quint32(stored.size()));
    put32(central, zip64 ? 0xFFFFFFFFu : quint32(size));
    put16(central, quint16(e.name.size()));
    put16(central, quint16(extra.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, e.externalAttributes);
    put32(central, offset);
    central += e.name;
    central += extra;
  }
  const quint32 cdOffset = quint32(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, quint16(entries.size()));
  put16(out, quint16(entries.size()));
  put32(out, quint32(central.size()));
  put32(out, cdOffset);
  put16(out, 0);
  return out;
}

}  // namespace tvn::test::zipfix
