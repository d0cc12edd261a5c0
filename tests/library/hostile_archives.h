/*
 * Builds, in memory, a table of damaged, oversized or misleading ZIP packages together with the
 * result expected of an import. A row starts with its name alone and is filled by chained <<
 * calls, where the type of the operand picks the field. Rows end in one of two ways: an unsuitable
 * entry is skipped and the import succeeds, or the package is refused and no library file remains,
 * even if a good song came before the bad entry. The caller gets the finished table by value and
 * runs its own reader over it.
 */
#pragma once
// Hostile team packages, for every reader of team packages: each archive with
// the library files it may leave behind and the failure it must give (empty:
// the import succeeds, "*": any failure). Readers word a package without
// teams each their own way; the caller says how.

#include "zip_fixtures.h"

#include <QStringList>
#include <vector>
#include <zlib.h>

namespace tvn::test::zipfix {

struct HostileArchive {
  const char *name;
  QByteArray zip;
  // Paths are relative to the library, without the "library/" prefix and with forward slashes.
  QStringList lands;  // library files written
  QString error;
};

namespace detail {
// Collects `add(name) << zip << lands << error` into a row.
struct RowAdder {
  // The row is reached through the vector and an index, because a reference to the row itself
  // would dangle once a later push_back moves the storage.
  std::vector<HostileArchive> &rows;
  std::size_t at;
  RowAdder &operator<<(const QByteArray &zip) {
    rows[at].zip = zip;
    return *this;
  }
  RowAdder &operator<<(const QStringList &lands) {
    rows[at].lands = lands;
    return *this;
  }
  RowAdder &operator<<(const QString &error) {
    rows[at].error = error;
    return *this;
  }
  // A literal converts to QByteArray as well as to QString, so it needs its own overload to land
  // in the error field. fromUtf8 keeps the umlauts of the messages.
  RowAdder &operator<<(const char *error) { return *this << QString::fromUtf8(error); }
};
}  // namespace detail

inline std::vector<HostileArchive> hostileArchives(const QString &noTeams) {
  namespace Z = tvn::test::zipfix;
  std::vector<HostileArchive> out;
  auto add = [&out](const char *name) -> detail::RowAdder {
    out.push_back({name, {}, {}, {}});
    return detail::RowAdder{out, out.size() - 1};
  };
    // A valid document with one team, so that the outcome of a row hangs on the media entries
    // added to it.
    const QByteArray doc = R"({"teams":[{"id":"n","name":"Neu"}]})";
    auto pkg = [&doc](std::vector<Z::RawEntry> media, bool withDoc = true) {
      std::vector<Z::RawEntry> entries;
      if (withDoc) entries.push_back({.name = "studio_config.json", .data = doc});
      for (auto &m : media) entries.push_back(m);
      return Z::makeZip(entries);
    };
    auto song = [](QByteArray name) { return Z::RawEntry{.name = name, .data = "MUSIC"}; };
    add("parent step") << pkg({song("library/../x.mp3")}) << QStringList{} << "";
    // Dropping the prefix "library/" leaves "/etc/x.mp3", an absolute path.
    add("absolute after prefix") << pkg({song("library//etc/x.mp3")}) << QStringList{} << "";
    add("climbs out") << pkg({song("library/teams/../../x.mp3")}) << QStringList{} << "";
    add("backslash climbs out") << pkg({song("library\\..\\..\\x.mp3")}) << QStringList{} << "";
    add("backslashes accepted") << pkg({song("library\\teams\\a\\b.MP3")}) << QStringList{"teams/a/b.MP3"} << "";
    add("other extension") << pkg({song("library/a.txt")}) << QStringList{} << "";
    Z::RawEntry link = song("library/link.mp3");
    link.data = "/etc/passwd";
    // The upper 16 bits hold the Unix mode, here a symbolic link whose data is its target. The
    // name ends in .mp3, so only the mode gives it away.
    link.externalAttributes = (0120777u << 16);
    Z::RawEntry folder = song("library/folder.mp3/");
    folder.data.clear();
    folder.externalAttributes = (040755u << 16) | 0x10;
    add("link and folder skipped") << pkg({link, folder, song("library/ok.mp3")}) << QStringList{"ok.mp3"} << "";
    add("duplicate names") << pkg({song("library/d.mp3"), song("library/d.mp3")}) << QStringList{}
                                     << "Keine gültige ZIP-Datei";
    // Names without the UTF-8 flag: libzip takes them, the reader skips them.
    auto unflagged = [&song](QByteArray name) {
      Z::RawEntry e = song(name);
      e.flags = 0;
      return e;
    };
    add("non-UTF-8 name") << pkg({unflagged("library/\xff\xfe.mp3"), song("library/fine.mp3")})
                                    << QStringList{"fine.mp3"} << "";
    // The length 18 is given because the constructor would otherwise stop at the NUL and produce
    // the harmless "library/a.mp3". Taken whole, the name ends in .txt.
    add("NUL in name") << pkg({song(QByteArray("library/a.mp3\0.txt", 18))}) << QStringList{} << "";
    add("control character") << pkg({unflagged("library/a\x07.mp3")}) << QStringList{} << "";
    // A name flagged UTF-8 that is none: libzip refuses the whole archive.
    add("non-UTF-8 name flagged UTF-8") << pkg({song("library/\xff\xfe.mp3"), song("library/fine.mp3")})
                                                  << QStringList{} << "Keine gültige ZIP-Datei";
    Z::RawEntry huge = song("library/huge.mp3");
    huge.declaredSize = 8ull << 30;
    // Refused for the free space, or, on a bigger disk, when the bytes run out.
    add("8 GiB declared") << pkg({huge}) << QStringList{} << "*";
    // The two 1024s differ in unit: deflatedZeros() counts MiB, so the data inflates to 1 GiB,
    // while declaredSize is in bytes. The size must be noticed before the CRC of 0 matters.
    Z::RawEntry bomb{.name = "library/bomb.mp3", .data = {}, .stored = Z::deflatedZeros(1024), .declaredSize = 1024,
                     .crc = 0, .method = 8};
    add("1 KiB inflating to 1 GiB") << pkg({bomb}) << QStringList{} << "ZIP-Eintrag ist größer als angegeben: library/bomb.mp3";
    // Declared truly, so the reader's own bound never trips: 64 MiB from 64 KiB.
    uLong zerosCrc = crc32(0L, Z_NULL, 0);
    const QByteArray mebibyte(1 << 20, '\0');
    // crc32 carries on from the previous value, so 64 rounds over one MiB give the checksum of all
    // 64 MiB without holding them. With a true checksum, only the compression ratio is left to
    // object to.
    for (int i = 0; i < 64; ++i) zerosCrc = crc32(zerosCrc, reinterpret_cast<const Bytef *>(mebibyte.constData()), uInt(mebibyte.size()));
    Z::RawEntry honestBomb{.name = "library/bomb.wav", .data = {}, .stored = Z::deflatedZeros(64), .declaredSize = 64ull << 20,
                           .crc = quint32(zerosCrc), .method = 8};
    add("64 KiB inflating to 64 MiB, declared") << pkg({song("library/first.mp3"), honestBomb}) << QStringList{}
                                                         << "ZIP-Eintrag entpackt sich verdächtig groß: library/bomb.wav";
    Z::RawEntry bigDoc{.name = "studio_config.json", .data = {}, .stored = Z::deflatedZeros(100), .declaredSize = 100ull << 20,
                       .crc = 0, .method = 8};
    // The standard document is left out because a second studio_config.json would get the package
    // refused for duplicate names instead.
    add("100 MiB document") << pkg({bigDoc}, false) << QStringList{} << "ZIP-Eintrag ist zu groß: studio_config.json";
    // Only 200,000 bytes long, so the nesting and not the size must cause the refusal.
    QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    add("100,000-deep JSON") << pkg({{.name = "teams.json", .data = deep}}, false) << QStringList{}
                                       << "teams.json ist zu tief verschachtelt";
    const QByteArray whole = pkg({song("library/w.mp3")});
    add("cut at half") << whole.left(whole.size() / 2) << QStringList{} << "Keine gültige ZIP-Datei";
    // A ZIP file ends with the record that locates its directory, so even one missing byte spoils
    // it.
    add("cut at the last byte") << whole.left(whole.size() - 1) << QStringList{} << "Keine gültige ZIP-Datei";
    Z::RawEntry badCrc = song("library/crc.mp3");
    badCrc.crc = 0x12345678;
    // A wrong checksum shows only once the entry has been read to its end, yet first.mp3 must not
    // remain. The "CRC error" at the end is libzip's own wording.
    add("bad CRC") << pkg({song("library/first.mp3"), badCrc}) << QStringList{}
                             << "ZIP-Eintrag fehlerhaft: library/crc.mp3: CRC error";
    Z::RawEntry encrypted = song("library/secret.mp3");
    // Sets just the encryption bit and keeps the other flags. The bytes stay plain, so the reader
    // has to go by the flag.
    encrypted.flags |= 0x0001;
    add("encrypted entry") << pkg({encrypted}) << QStringList{} << "Verschlüsselter ZIP-Eintrag: library/secret.mp3";
    Z::RawEntry unknown = song("library/odd.mp3");
    unknown.method = 99;
    add("unknown method") << pkg({unknown}) << QStringList{} << "Keine gültige ZIP-Datei";
    add("not a zip") << QByteArray("PK\x03\x04 nothing else") << QStringList{} << "Keine gültige ZIP-Datei";
    add("no document") << pkg({song("library/x.mp3")}, false) << QStringList{} << noTeams;
    // "teams" is present but is an object instead of an array, which counts as having no teams.
    add("document without teams")
        << Z::makeZip({{.name = "studio_config.json", .data = R"({"teams":{}})"}}) << QStringList{} << noTeams;
    add("document not UTF-8")
        << Z::makeZip({{.name = "studio_config.json", .data = "{\"teams\":[\"\xff\"]}"}}) << QStringList{}
        << "studio_config.json ist kein gültiges UTF-8";
    add("document no object")
        << Z::makeZip({{.name = "studio_config.json", .data = "[]"}}) << QStringList{} << "studio_config.json ist kein JSON-Objekt";
  return out;
}

}  // namespace tvn::test::zipfix
