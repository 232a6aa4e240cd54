/*
 * Keeps numbered texts in a table that is filled on the first lookup and again after a change of
 * language, from an XML file or through the installed reader function. The free functions set the
 * shared table to UserLanguage before they look up or expand, so a new value of that variable
 * counts from the next call. The table's lock is recursive because its methods call one another
 * while holding it. A reader must be installed before a table without a file name is first loaded.
 */
#include "core/StringResources.h"

#include "dunmarro/maindefs.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

#include <QFileInfo>

#include <pugixml.hpp>

#include <memory>

namespace brv {

namespace {

std::mutex ReaderLock;
TStringResourceTableReader& TableReader() {
    static TStringResourceTableReader reader;
    return reader;
}

// Absent, empty or not a number: 0.
int IntegerAttribute(const pugi::xml_node& ANode, const char* AName) {
    return StrToIntDef(QString::fromUtf8(ANode.attribute(AName).value()), 0);
}

}  // namespace

void SetStringResourceTableReader(TStringResourceTableReader AReader) {
    std::lock_guard lock(ReaderLock);
    TableReader() = std::move(AReader);
}

int TStringResources::LanguageID() const {
    std::lock_guard lock(FLock);
    return FLanguageID;
}

void TStringResources::SetLanguageID(int AValue) {
    std::lock_guard lock(FLock);
    // The free functions call this before each lookup, so an unchanged language has to keep the
    // list; dropping it would also lose texts merged from a file.
    if (AValue != FLanguageID) {
        FList.reset();
        FLanguageID = AValue;
    }
}

void TStringResources::EnsureLoaded() {
    std::lock_guard lock(FLock);
    if (FList) {
        return;
    }
    // The list counts as loaded from here on, even when loading fails half-way.
    FList.emplace();
    if (!FFileName.isEmpty()) {
        LoadFromFile(FFileName);
    } else {
        LoadFromDatabase();
    }
}

void TStringResources::LoadFromDatabase() {
    TStringResourceTableReader reader;
    {
        // The reader is copied under ReaderLock and called after its release, so a long database
        // read does not block SetStringResourceTableReader.
        std::lock_guard lock(ReaderLock);
        reader = TableReader();
    }
    Assert(static_cast<bool>(reader), QStringLiteral("CatalogueManager"));
    for (const TStringResourceRow& row : reader(FLanguageID)) {
        // A later row replaces an earlier one of the same key: after row 5, a row 9 with parent 5
        // puts its text under key 5, and nothing is stored under 9.
        FList->insert(row.HasParent ? row.Parent : row.ID, row.Value);
    }
}

void TStringResources::LoadFromFile(const QString& AFileName) {
    std::lock_guard lock(FLock);
    // A list created here counts as loaded, so EnsureLoaded would no longer read the catalogue
    // afterwards.
    if (!FList) {
        FList.emplace();
    }
    if (!QFileInfo::exists(AFileName)) {
        return;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(QFile::encodeName(AFileName).constData());
    if (!parsed) {
        throw Exception(QStringLiteral("%1: %2 (%3)")
                            .arg(AFileName, QString::fromUtf8(parsed.description()))
                            .arg(parsed.offset));
    }
    const auto isStrings = [](const pugi::xml_node& ANode) {
        return SameText(QString::fromUtf8(ANode.name()), QStringLiteral("Strings"));
    };
    pugi::xml_node strings = document.document_element();
    // Without such an element the node is null and the loop below runs zero times.
    if (!isStrings(strings)) {
        strings = strings.find_child(isStrings);
    }
    for (pugi::xml_node item = strings.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element) {
            continue;
        }
        const int languageID = IntegerAttribute(item, "LanguageID");
        if (languageID == 0 || languageID == FLanguageID) {
            FList->insert(IntegerAttribute(item, "ID"), QString::fromUtf8(item.attribute("Value").value()));
        }
    }
}

// The caller must hold FLock and have called EnsureLoaded, as FList is used unchecked.
QString TStringResources::ValueOf(int AKey) {
    const auto found = FList->constFind(AKey);
    return found != FList->constEnd() ? *found : QLatin1Char('{') + QString::number(AKey) + QLatin1Char('}');
}

QString TStringResources::GetValue(int AKey) {
    if (AKey == 0) {
        return QString();
    }
    std::lock_guard lock(FLock);
    EnsureLoaded();
    return ValueOf(AKey);
}

QString TStringResources::Expand(const QString& AValue) {
    std::lock_guard lock(FLock);
    QString result = AValue;
    EnsureLoaded();
    qsizetype position = 0;
    while (true) {
        // The scan runs over AValue, not result, so positions stay valid while replacements change
        // the length of result.
        const qsizetype open = AValue.indexOf(QLatin1Char('{'), position);
        if (open < 0) {
            break;
        }
        const qsizetype close = AValue.indexOf(QLatin1Char('}'), open + 1);
        if (close < 0) {
            break;
        }
        const QString token = AValue.mid(open, close - open + 1);
        int key = 0;
        if (TryStrToInt(token.mid(1, token.size() - 2), key)) {
            result.replace(token, key == 0 ? QString() : ValueOf(key), Qt::CaseInsensitive);
        }
        // The scan resumes behind the closing brace even when nothing was replaced: in "{a {12}"
        // the token is the whole text, so the inner "{12}" stays.
        position = close + 1;
    }
    return result;
}

TStringResources& StringTable() {
    static TStringResources table;
    return table;
}

QString GetResourceString(int AKey) {
    StringTable().SetLanguageID(UserLanguage);
    return StringTable().GetValue(AKey);
}

QString ExpandResourceString(const QString& AText) {
    StringTable().SetLanguageID(UserLanguage);
    return StringTable().Expand(AText);
}

QString ResolveResourceString(const QString& AText) {
    StringTable().SetLanguageID(UserLanguage);
    if (AText.contains(QLatin1Char('{'))) {
        return StringTable().Expand(AText);
    }
    int key = 0;
    if (TryStrToInt(AText, key)) {
        return StringTable().GetValue(key);
    }
    return AText;
}

void LoadCachedResourceStrings() {
    TStringResources& table = StringTable();
    // The file's texts are merged over the catalogue's, so these are loaded first, in the language the
    // lookups use (a later change of language would reload the catalogue's alone).
    table.SetLanguageID(UserLanguage);
    table.EnsureLoaded();
    table.LoadFromFile(UserDataFolder + QStringLiteral("/Cache/Strings.xml"));
}

}  // namespace brv
