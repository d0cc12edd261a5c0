#pragma once
// A text kept as a row of shared pieces. The large texts of a library are
// parts of one another: a team's JSON is part of the team list, the list is
// part of every state document. Kept as pieces, each of them is held once and
// the larger texts refer to it; they are joined only where one block of
// bytes is needed (a file, a parser), and a server writes them as they are.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstring>

class TvnTextPieces {
 public:
  TvnTextPieces() = default;
  // A whole text as the only piece; its bytes are shared, not copied.
  TvnTextPieces(QByteArray whole) { append(std::move(whole)); }  // NOLINT: a text is a row of one

  TvnTextPieces &append(QByteArray piece) {
    if (piece.isEmpty()) return *this;
    m_size += piece.size();
    m_pieces.push_back(std::move(piece));
    return *this;
  }
  TvnTextPieces &append(const TvnTextPieces &other) {
    m_pieces.reserve(m_pieces.size() + other.m_pieces.size());
    for (const QByteArray &piece : other.m_pieces) m_pieces.push_back(piece);
    m_size += other.m_size;
    return *this;
  }
  void reserve(qsizetype pieces) { m_pieces.reserve(pieces); }

  qsizetype size() const { return m_size; }
  bool isEmpty() const { return m_size == 0; }
  const QList<QByteArray> &pieces() const { return m_pieces; }

  // The text as one block; a text of one piece is that piece itself.
  QByteArray joined() const {
    if (m_pieces.size() == 1) return m_pieces.front();
    QByteArray out;
    out.reserve(m_size);
    for (const QByteArray &piece : m_pieces) out.append(piece);
    return out;
  }

  // The very same pieces, shared, not merely equal bytes.
  bool sameAs(const TvnTextPieces &other) const {
    if (m_size != other.m_size || m_pieces.size() != other.m_pieces.size()) return false;
    for (qsizetype i = 0; i < m_pieces.size(); ++i)
      if (m_pieces[i].constData() != other.m_pieces[i].constData() || m_pieces[i].size() != other.m_pieces[i].size())
        return false;
    return true;
  }

  bool equals(QByteArrayView text) const {
    if (text.size() != m_size) return false;
    qsizetype at = 0;
    for (const QByteArray &piece : m_pieces) {
      if (std::memcmp(text.data() + at, piece.constData(), std::size_t(piece.size())) != 0) return false;
      at += piece.size();
    }
    return true;
  }

 private:
  QList<QByteArray> m_pieces;
  qsizetype m_size = 0;
};
