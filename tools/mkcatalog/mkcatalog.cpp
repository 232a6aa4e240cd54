// mkcatalog <database> <source folder>
//
// Writes the catalogue database from its sources: "schema.sql" first, then every other ".sql" file of the
// folder in name order, then the texts of "strings.xml" (elements with LanguageID, ID and Value under
// "Strings") into the table StringResources. The database is built under a temporary name and renamed
// over the target only when complete.
#include "catalog/SQLite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>

#include <cstdio>

namespace {

QString ReadText(const QString& AFileName) {
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw brv::Exception(QStringLiteral("%1: %2").arg(AFileName, file.errorString()));
    }
    return QString::fromUtf8(file.readAll());
}

void LoadStrings(brv::TSQLiteConnection& ADatabase, const QString& AFileName) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(QFile::encodeName(AFileName).constData());
    if (!parsed) {
        throw brv::Exception(
            QStringLiteral("%1: %2").arg(AFileName, QString::fromUtf8(parsed.description())));
    }
    for (const pugi::xml_node& item : document.child("Strings").children()) {
        if (item.type() != pugi::node_element) {
            continue;
        }
        ADatabase.Execute(
            QStringLiteral("INSERT INTO StringResources (ID, LanguageID, Value) VALUES (?, ?, ?)"),
            {item.attribute("ID").as_int(), item.attribute("LanguageID").as_int(),
             QString::fromUtf8(item.attribute("Value").value())});
    }
}

void WriteCatalogue(const QString& ATarget, const QString& ASourceFolder) {
    const QDir sources(ASourceFolder);
    const QString temporary = ATarget + QStringLiteral(".tmp");
    QFile::remove(temporary);
    {
        brv::TSQLiteConnection database(temporary, true);
        database.ExecuteScript(QStringLiteral("BEGIN"));
        database.ExecuteScript(ReadText(sources.filePath(QStringLiteral("schema.sql"))));
        const QStringList scripts = sources.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString& script : scripts) {
            if (script != QLatin1String("schema.sql")) {
                database.ExecuteScript(ReadText(sources.filePath(script)));
            }
        }
        LoadStrings(database, sources.filePath(QStringLiteral("strings.xml")));
        database.ExecuteScript(QStringLiteral("COMMIT"));
        database.ExecuteScript(QStringLiteral("VACUUM"));
    }
    QFile::remove(ATarget);
    if (!QFile::rename(temporary, ATarget)) {
        throw brv::Exception(QStringLiteral("cannot rename %1 to %2").arg(temporary, ATarget));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkcatalog <database> <source folder>\n");
        return 2;
    }
    try {
        WriteCatalogue(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkcatalog: %s\n", e.what());
        return 1;
    }
    return 0;
}
