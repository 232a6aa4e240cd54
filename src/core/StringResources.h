// Texts looked up by number. A text table holds the texts of one language, either from the catalogue's
// table "StringResources" or from an XML file; the process-wide table StringTable serves the program through
// GetResourceString, ExpandResourceString and ResolveResourceString, in the language UserLanguage.
//
// A text may name other texts by their key in braces: "Hoja {12}" shows the text 12 in place of "{12}".
//
// XML text files: an element "Strings" (any case), the root or a child of the root, whose child elements
// each carry one text in the attributes "LanguageID" (0 or missing: every language), "ID" and "Value".
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace brv {

// One row of the catalogue's text table. A row with a parent supplies the text of the parent's key.
struct TStringResourceRow {
    int ID = 0;
    QString Value;
    bool HasParent = false;
    int Parent = 0;
};

// Reads the catalogue's text rows of one language, in table order. The catalogue manager installs it when
// it opens the database.
using TStringResourceTableReader = std::function<std::vector<TStringResourceRow>(int ALanguageID)>;
void SetStringResourceTableReader(TStringResourceTableReader AReader);

class TStringResources {
public:
    // A table over the catalogue's texts.
    TStringResources() = default;
    // A table over the texts of an XML file.
    explicit TStringResources(const QString& AFileName) : FFileName(AFileName) {}

    int LanguageID() const;
    // A different language drops the loaded texts; they are loaded again on the next lookup.
    void SetLanguageID(int AValue);

    // The text of a key: empty for 0, "{key}" for a key the table lacks.
    QString GetValue(int AKey);
    // Replaces every "{key}" of the text (found in the given text, not in texts put in its place) by the
    // key's text; braces around anything but an integer stay as they are.
    QString Expand(const QString& AValue);
    // Merges the texts of an XML file for this language; a file that does not exist adds nothing. Texts of
    // the file replace those of the same key.
    void LoadFromFile(const QString& AFileName);
    // Loads the texts of the current language unless they are loaded.
    void EnsureLoaded();

private:
    void LoadFromDatabase();
    QString ValueOf(int AKey);

    QString FFileName;
    int FLanguageID = 0;
    std::optional<QHash<int, QString>> FList;
    // Lookups may come from any thread; the texts are loaded once per language under this lock.
    mutable std::recursive_mutex FLock;
};

// The process-wide table over the catalogue's texts, created on first use.
TStringResources& StringTable();

QString GetResourceString(int AKey);
QString ExpandResourceString(const QString& AText);
// A text with "{" is expanded; an integer is looked up as a key; anything else is returned as it is.
QString ResolveResourceString(const QString& AText);
// Merges the downloaded "Cache/Strings.xml" of the user data folder into StringTable, loading the
// catalogue's texts first when they are not loaded yet.
void LoadCachedResourceStrings();

}  // namespace brv
