// The folders of src/ are layers: a folder includes its own files and those of
// folders below it, never one above, so each builds and tests without the
// ones above it. Every folder is on the include path and files include each
// other by bare name, so each include is resolved here to the file it names.
// The QML of a folder keeps the same order: all of it is one module, where a
// file's name is its type's name, so a type named in a QML file is resolved to
// the file that defines it.

#include "host_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using Tiers = QList<QStringList>;
using Files = QMap<QString, QString>;  // path below the root -> text

namespace {

// Lowest first. A folder may include the folders of every earlier tier; the
// folders of one tier stand side by side and include nothing of each other.
// A subfolder belongs to its top folder.
// - core sits above model: the rooms' narrow interfaces speak in records.
// - peer sync and the server know each other only through core.
// - host and remote are the two façades; neither reaches into the other.
// - the language views are drawn with the widgets.
// - panels holds the views both façades show (the Main Deck's player panel,
//   the control center), fed with plain values.
const Tiers kTiers = {
    {"common"},  {"model"},      {"core"},
    {"widgets"}, {"l10n"},       {"settings"},
    {"audio"},   {"library"},    {"cut_studio"},
    {"peer_sync", "server"},     {"panels"},
    {"host", "remote"},
    {"app"},     {"native_host"},
};

// The header of the host's page: it includes the header of every room it owns.
const QString kHostPage = QStringLiteral("host/tenvaro_desktop_page_state.h");

// An include of a header, or a QML type named in a QML file.
struct Include {
  QString from;  // paths relative to the source root
  int line = 0;
  QString text;  // "#include" and the name as written, or "uses" and the type
  QString to;

  QString where() const { return from + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") + text; }
};

QString folderOf(const QString &path) {
  const qsizetype slash = path.indexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : path.left(slash);
}

struct SourceTree {
  QStringList files;
  QList<Include> includes;  // those that name a file of the tree
  QHash<QString, QList<Include>> includesOf;
  QStringList faults;

  explicit SourceTree(const QString &root) {
    const QDir dir(root);
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << dir.relativeFilePath(it.next());
    files.sort();
    const QSet<QString> known(files.cbegin(), files.cend());
    // The include path: every folder of the tree and the root itself.
    QStringList folders{QString()};
    QMap<QString, QStringList> byName;
    for (const QString &file : files) {
      const QString folder = QFileInfo(file).path();
      if (folder != QLatin1String(".") && !folders.contains(folder)) folders << folder;
      byName[QFileInfo(file).fileName()] << file;
    }
    // Two files of one name: which one a bare include gets depends on the order of the include path.
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
      if (it.value().size() > 1) faults << it.key() + QStringLiteral(" is the name of ") + it.value().join(QStringLiteral(" and "));
    }
    static const QRegularExpression directive(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    for (const QString &file : files) {
      QFile source(dir.filePath(file));
      if (!source.open(QIODevice::ReadOnly)) {
        faults << file + QStringLiteral(" cannot be read");
        continue;
      }
      int line = 0;
      while (!source.atEnd()) {
        ++line;
        const auto match = directive.match(QString::fromUtf8(source.readLine()));
        if (!match.hasMatch()) continue;
        const QString text = match.captured(2);
        const QString written = match.captured(1) + text + (match.captured(1) == QLatin1String("<") ? QStringLiteral(">") : QStringLiteral("\""));
        QStringList searched = folders;
        if (match.captured(1) == QLatin1String("\"")) searched.prepend(QFileInfo(file).path());
        for (const QString &folder : searched) {
          const QString candidate = QDir::cleanPath(folder.isEmpty() || folder == QLatin1String(".") ? text : folder + QLatin1Char('/') + text);
          if (!known.contains(candidate)) continue;
          includes << Include{file, line, QStringLiteral("#include ") + written, candidate};
          includesOf[file] << includes.last();
          break;
        }
      }
    }
    readQml(root);
  }

  // A folder with its own qmldir is a module of its own (the controls' style),
  // reached through its import, not by the bare names of the program's module.
  void readQml(const QString &root) {
    const QDir dir(root);
    QStringList qmlFiles;
    QHash<QString, QString> typeFile;  // type name -> the file that defines it
    QDirIterator it(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (QFileInfo::exists(QFileInfo(path).dir().filePath(QStringLiteral("qmldir")))) continue;
      qmlFiles << dir.relativeFilePath(path);
    }
    qmlFiles.sort();
    for (const QString &file : qmlFiles) {
      const QString type = QFileInfo(file).completeBaseName();
      if (typeFile.contains(type)) faults << QStringLiteral("the QML type ") + type + QStringLiteral(" is defined by ") + typeFile[type] + QStringLiteral(" and ") + file;
      else typeFile.insert(type, file);
    }
    static const QRegularExpression typeName(QStringLiteral(R"(\b[A-Z][A-Za-z0-9_]*\b)"));
    static const QRegularExpression quoted(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*'"));
    for (const QString &file : qmlFiles) {
      QFile source(dir.filePath(file));
      if (!source.open(QIODevice::ReadOnly)) {
        faults << file + QStringLiteral(" cannot be read");
        continue;
      }
      const QString own = QFileInfo(file).completeBaseName();
      QSet<QString> named;  // a type counts once per file, at its first line
      bool inComment = false;
      int line = 0;
      while (!source.atEnd()) {
        ++line;
        QString code = QString::fromUtf8(source.readLine());
        // Comments and texts may name a type without using it.
        QString kept;
        for (qsizetype i = 0; i < code.size();) {
          if (inComment) {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), i);
            if (end < 0) break;
            inComment = false;
            i = end + 2;
          } else if (code.mid(i, 2) == QLatin1String("/*")) {
            inComment = true;
            i += 2;
          } else if (code.mid(i, 2) == QLatin1String("//")) {
            break;
          } else {
            kept += code[i++];
          }
        }
        kept.replace(quoted, QStringLiteral("\"\""));
        for (auto match = typeName.globalMatch(kept); match.hasNext();) {
          const QString type = match.next().captured();
          if (type == own || named.contains(type) || !typeFile.contains(type)) continue;
          named.insert(type);
          includes << Include{file, line, QStringLiteral("uses ") + type, typeFile[type]};
          includesOf[file] << includes.last();
        }
      }
    }
  }
};

// An include that goes up the order or sideways within a tier, and a folder
// with no place in the order.
QStringList orderFaults(const SourceTree &tree, const Tiers &tiers) {
  QHash<QString, int> tierOf;
  for (int i = 0; i < tiers.size(); ++i) {
    for (const QString &folder : tiers[i]) tierOf.insert(folder, i);
  }
  QStringList faults;
  QSet<QString> unplaced;
  for (const QString &file : tree.files) {
    const QString folder = folderOf(file);
    if (!tierOf.contains(folder) && !unplaced.contains(folder)) {
      unplaced.insert(folder);
      faults << (folder.isEmpty() ? file : folder + QLatin1Char('/')) + QStringLiteral(" has no place in the order of folders");
    }
  }
  for (const Include &include : tree.includes) {
    const QString from = folderOf(include.from), to = folderOf(include.to);
    if (from == to || !tierOf.contains(from) || !tierOf.contains(to)) continue;
    if (tierOf[to] > tierOf[from]) faults << include.where() + QStringLiteral(" names ") + include.to + QStringLiteral(", but ") + from + QStringLiteral(" lies below ") + to;
    else if (tierOf[to] == tierOf[from]) faults << include.where() + QStringLiteral(" names ") + include.to + QStringLiteral(", but ") + from + QStringLiteral(" and ") + to + QStringLiteral(" stand side by side");
  }
  return faults;
}

// Folders that include each other, around however many steps, whatever the
// declared order says. Each cycle is named with one include per step.
QStringList cycleFaults(const SourceTree &tree) {
  QMap<QString, QMap<QString, Include>> edges;  // folder -> folder -> the first include between them
  for (const Include &include : tree.includes) {
    const QString from = folderOf(include.from), to = folderOf(include.to);
    if (from != to && !edges[from].contains(to)) edges[from].insert(to, include);
  }
  QStringList faults;
  QHash<QString, int> state;  // 1: on the current path, 2: done
  QStringList path;
  std::function<void(const QString &)> visit = [&](const QString &folder) {
    state[folder] = 1;
    path << folder;
    for (auto edge = edges[folder].cbegin(); edge != edges[folder].cend(); ++edge) {
      const QString &next = edge.key();
      if (state.value(next) == 1) {
        const QStringList cycle = path.mid(path.indexOf(next)) << next;
        QStringList steps;
        for (qsizetype i = 0; i + 1 < cycle.size(); ++i) steps << edges[cycle[i]][cycle[i + 1]].where();
        faults << QStringLiteral("the folders ") + cycle.join(QStringLiteral(" -> ")) + QStringLiteral(" form a cycle: ") + steps.join(QStringLiteral("; "));
      } else if (state.value(next) == 0) {
        visit(next);
      }
    }
    path.removeLast();
    state[folder] = 2;
  };
  for (auto it = edges.cbegin(); it != edges.cend(); ++it) {
    if (state.value(it.key()) == 0) visit(it.key());
  }
  return faults;
}

// The remote façade reaches no file of the host folder and no header of the
// host's rooms, not even through a shared header that includes one.
QStringList remoteFaults(const SourceTree &tree) {
  QSet<QString> hostRooms;
  for (const Include &include : tree.includesOf.value(kHostPage)) hostRooms.insert(include.to);
  QStringList faults;
  for (const QString &file : tree.files) {
    if (folderOf(file) != QLatin1String("remote")) continue;
    QHash<QString, QString> reachedFrom{{file, QString()}};
    QStringList queue{file};
    while (!queue.isEmpty()) {
      const QString current = queue.takeFirst();
      if (folderOf(current) == QLatin1String("host") || hostRooms.contains(current)) {
        QStringList chain;
        for (QString step = current; !step.isEmpty(); step = reachedFrom.value(step)) chain.prepend(step);
        faults << file + QStringLiteral(" reaches the host's ") + current + QStringLiteral(" through ") + chain.join(QStringLiteral(" -> "));
        break;
      }
      for (const Include &include : tree.includesOf.value(current)) {
        if (reachedFrom.contains(include.to)) continue;
        reachedFrom.insert(include.to, current);
        queue << include.to;
      }
    }
  }
  return faults;
}

QStringList layerFaults(const QString &root, const Tiers &tiers) {
  const SourceTree tree(root);
  return tree.faults + orderFaults(tree, tiers) + cycleFaults(tree) + remoteFaults(tree);
}

}  // namespace

class LayersTest : public QObject {
  Q_OBJECT
 private slots:
  void sourceFoldersKeepTheirOrder() {
    const QString src = QStringLiteral(TVN_SOURCE_DIR "/src");
    const SourceTree tree(src);
    QVERIFY(tree.includes.size() > 500);
    QVERIFY(std::count_if(tree.includes.cbegin(), tree.includes.cend(), [](const Include &use) { return use.from.endsWith(QLatin1String(".qml")); }) > 500);
    const QStringList faults = layerFaults(src, kTiers);
    for (const QString &fault : faults) qWarning().noquote() << fault;
    QCOMPARE(faults, QStringList());
  }

  // Small trees with one fault each: the check names the include at fault.
  void faultsNameTheirInclude_data() {
    QTest::addColumn<Tiers>("tiers");
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("faults");
    const Tiers lowHigh{{"low"}, {"high"}};
    QTest::newRow("downward, by bare name and by path")
        << lowHigh
        << Files{{"low/a.h", "#pragma once\n"},
                                  {"high/b.cpp", "#include \"a.h\"\n#include <low/a.h>\n#include \"../low/a.h\"\n#include <QString>\n"}}
        << QStringList();
    QTest::newRow("upward")
        << lowHigh
        << Files{{"low/a.cpp", "// the low part\n  #  include \"b.h\"\n"}, {"high/b.h", ""}}
        << QStringList{"low/a.cpp:2: #include \"b.h\" names high/b.h, but low lies below high"};
    QTest::newRow("upward in a subfolder, in angle brackets")
        << lowHigh << Files{{"low/sub/a.cpp", "#include <b.h>\n"}, {"high/b.h", ""}}
        << QStringList{"low/sub/a.cpp:1: #include <b.h> names high/b.h, but low lies below high"};
    QTest::newRow("sideways")
        << Tiers{{"base"}, {"left", "right"}}
        << Files{{"left/a.cpp", "#include \"base.h\"\n#include \"b.h\"\n"}, {"right/b.h", ""}, {"base/base.h", ""}}
        << QStringList{"left/a.cpp:2: #include \"b.h\" names right/b.h, but left and right stand side by side"};
    QTest::newRow("cycle around three folders")
        << Tiers{{"a"}, {"b"}, {"c"}}
        << Files{{"a/a.h", "#include \"b.h\"\n"}, {"b/b.h", "#include \"c.h\"\n"}, {"c/c.h", "#include \"a.h\"\n"}}
        << QStringList{"a/a.h:1: #include \"b.h\" names b/b.h, but a lies below b",
                       "b/b.h:1: #include \"c.h\" names c/c.h, but b lies below c",
                       "the folders a -> b -> c -> a form a cycle: a/a.h:1: #include \"b.h\"; b/b.h:1: #include \"c.h\"; "
                       "c/c.h:1: #include \"a.h\""};
    QTest::newRow("folder without a place, one name twice")
        << lowHigh << Files{{"low/x.h", ""}, {"new/x.h", ""}}
        << QStringList{"x.h is the name of low/x.h and new/x.h", "new/ has no place in the order of folders"};
    QTest::newRow("remote through a shared header")
        << Tiers{{"library"}, {"host", "remote"}}
        << Files{{"host/tenvaro_desktop_page_state.h", "#include \"team_library.h\"\n"},
                                  {"library/team_library.h", ""},
                                  {"library/team_view.h", "#include \"team_library.h\"\n"},
                                  {"library/team_source.h", ""},
                                  {"remote/remote_page.cpp", "#include \"team_source.h\"\n#include \"team_view.h\"\n"}}
        << QStringList{"remote/remote_page.cpp reaches the host's library/team_library.h through "
                       "remote/remote_page.cpp -> library/team_view.h -> library/team_library.h"};
    QTest::newRow("QML downward; comments, texts and the style's own types do not count")
        << lowHigh
        << Files{{"low/Knob.qml", "Item {\n    ToolTip {}\n    // a Dial\n    /* a Dial\n       Dial */ property string name: \"Dial\"\n"
                                  "    property string hint: 'Dial'\n}\n"},
                 {"high/style/qmldir", "module Style\n"},
                 {"high/style/ToolTip.qml", "Item {}\n"},
                 {"high/Dial.qml", "import QtQuick\nKnob { id: knob }\n"}}
        << QStringList();
    QTest::newRow("QML upward, by a singleton and by a property type")
        << lowHigh
        << Files{{"low/Knob.qml", "Item {\n    color: Theme.accent\n    property Dial dial: null\n    Dial {}\n}\n"},
                 {"high/Theme.qml", "pragma Singleton\nQtObject {}\n"},
                 {"high/Dial.qml", "Item {}\n"}}
        << QStringList{"low/Knob.qml:2: uses Theme names high/Theme.qml, but low lies below high",
                       "low/Knob.qml:3: uses Dial names high/Dial.qml, but low lies below high"};
    QTest::newRow("QML sideways by extending, and a cycle with an include")
        << Tiers{{"base"}, {"left", "right"}}
        << Files{{"left/LeftSheet.qml", "RightSheet {}\n"}, {"right/RightSheet.qml", "Item {}\n"},
                 {"right/r.h", "#include \"l.h\"\n"}, {"left/l.h", ""}}
        << QStringList{"right/r.h:1: #include \"l.h\" names left/l.h, but right and left stand side by side",
                       "left/LeftSheet.qml:1: uses RightSheet names right/RightSheet.qml, but left and right stand side by side",
                       "the folders left -> right -> left form a cycle: left/LeftSheet.qml:1: uses RightSheet; right/r.h:1: #include \"l.h\""};
    QTest::newRow("one QML type name twice")
        << lowHigh << Files{{"low/Card.qml", "Item {}\n"}, {"high/Card.qml", "Item {}\n"}}
        << QStringList{"the QML type Card is defined by high/Card.qml and low/Card.qml"};
  }
  void faultsNameTheirInclude() {
    QFETCH(Tiers, tiers);
    QFETCH(Files, files);
    QFETCH(QStringList, faults);
    QTemporaryDir root;
    for (auto it = files.cbegin(); it != files.cend(); ++it) tvn::test::host::writeFile(root.filePath(it.key()), it.value().toUtf8());
    QCOMPARE(layerFaults(root.path(), tiers), faults);
  }
};

QObject *makeLayersTest() { return new LayersTest; }

#include "tst_layers.moc"
