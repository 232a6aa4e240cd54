/*
 * Turns rows of the catalogue database into objects and, for file resources, dealers, customers
 * and countries, objects back into rows. Read fills the base class part before the columns of its
 * own class, and references to other entities are taken over as ids that are looked up when they
 * are used. Nodes form a tree whose child lists are loaded on first use under the lock of the
 * node, and a child node learns its parent and depth when its parent hands it out.
 * RegisterEntities ties the classes to their ids and tables and needs CatalogueManager to be set.
 */
#include "catalog/Entities.h"

#include "core/StringResources.h"

namespace brv {

void TNamedEntity::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FName = ADataSet.FieldByName(QStringLiteral("Name")).AsString();
    FStringResource = ADataSet.FieldByName(QStringLiteral("StringResource")).AsInteger();
}

// An object of another class, or null, fails the cast and leaves the name fields as they were; the
// Assign methods of the derived classes follow the same pattern for their own fields.
void TNamedEntity::Assign(const ICustomEntity* AObject) {
    TCustomEntity::Assign(AObject);
    if (const auto* entity = dynamic_cast<const TNamedEntity*>(AObject)) {
        FName = entity->FName;
        FStringResource = entity->FStringResource;
    }
}

QString TNamedEntity::GetDisplayText() const {
    // A string resource takes precedence over the stored name; 0 means that the row has none.
    return FStringResource != 0 ? GetResourceString(FStringResource) : FName;
}

}  // namespace brv

// ---------------------------------------------------------------------------------------------------------
// The classes of this file

#include "catalog/CatalogueDatabase.h"
#include "rtl/SysUtils.h"

#include <QFileInfo>

#include <algorithm>

namespace brv {

namespace {

void SetField(TDataSet& ADataSet, const char* AName, const QVariant& AValue) {
    ADataSet.FieldByName(QLatin1String(AName)).SetValue(AValue);
}

}  // namespace

int IntegerOf(TDataSet& ADataSet, const char* AName) {
    return ADataSet.FieldByName(QLatin1String(AName)).AsInteger();
}

QString TextOf(TDataSet& ADataSet, const char* AName) {
    return ADataSet.FieldByName(QLatin1String(AName)).AsString();
}

// The four columns share a prefix: "Text" reads TextLeft, TextTop, TextRight and TextBottom, in
// the order that TRect takes them.
TRect RectOf(TDataSet& ADataSet, const char* APrefix) {
    const QString prefix = QLatin1String(APrefix);
    return TRect(ADataSet.FieldByName(prefix + QLatin1String("Left")).AsInteger(),
                 ADataSet.FieldByName(prefix + QLatin1String("Top")).AsInteger(),
                 ADataSet.FieldByName(prefix + QLatin1String("Right")).AsInteger(),
                 ADataSet.FieldByName(prefix + QLatin1String("Bottom")).AsInteger());
}

// The stored colour has red in its lowest byte and blue in its third, while the result has them
// the other way round. The top byte of the stored value is ignored and the result is always
// opaque: 0x00FF8040 has red 0x40, green 0x80 and blue 0xFF and becomes 0xFF4080FF.
TAlphaColor CatalogueColorToAlphaColor(int64_t AValue) {
    const auto value = static_cast<uint32_t>(AValue);
    const uint32_t red = value & 0xFF;
    const uint32_t green = (value >> 8) & 0xFF;
    const uint32_t blue = (value >> 16) & 0xFF;
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// ---------------------------------------------------------------------------------------------------------
// TFileResource

void TFileResource::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FName = TextOf(ADataSet, "Name");
    FFileSize = IntegerOf(ADataSet, "FileSize");
    // The hash is binary, so it is read as bytes and not through a text conversion.
    FHash = ADataSet.FieldByName(QStringLiteral("Hash")).AsBytes();
    FContentFileCommit = IntegerOf(ADataSet, "ContentFileCommit");
    FCurrentFileCommit = IntegerOf(ADataSet, "CurrentFileCommit");
}

void TFileResource::Write(TDataSet& ADataSet) {
    SetField(ADataSet, "Name", FName);
    SetField(ADataSet, "FileSize", FFileSize);
    SetField(ADataSet, "Hash", FHash);
    SetField(ADataSet, "ContentFileCommit", FContentFileCommit);
    SetField(ADataSet, "CurrentFileCommit", FCurrentFileCommit);
}

void TFileResource::Assign(const ICustomEntity* AObject) {
    TCustomEntity::Assign(AObject);
    if (const auto* source = dynamic_cast<const TFileResource*>(AObject)) {
        FName = source->FName;
        FContentFileCommit = source->FContentFileCommit;
        FCurrentFileCommit = source->FCurrentFileCommit;
    }
}

QString TFileResource::FileName() const {
    // A content commit of 0 marks a file that is read from the install folder; with any other
    // commit the file belongs to the user data folder. A name that CatalogueFilePath refuses
    // raises ECatalogueFileName here, so callers of FileName and InstallNeeded can meet it too.
    return CatalogueFilePath(FContentFileCommit != 0 ? UserDataFolder : InstallFolder, FName);
}

bool TFileResource::InstallNeeded() const {
    // Files of the install folder never need installing, and the disk is not looked at for them.
    if (FContentFileCommit == 0) {
        return false;
    }
    // With content commit 7, a current commit of 5 answers true at once; when both are 7 the file
    // itself must still exist, so a deleted file is installed again.
    return FCurrentFileCommit != FContentFileCommit || !QFileInfo::exists(FileName());
}

// ---------------------------------------------------------------------------------------------------------
// Entity pictures and side-bar items

void TEntityImage::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    // Only the ids are set here; reading a picture row does not need the entity or the file to be
    // loaded.
    FEntity.SetID(IntegerOf(ADataSet, "Entity"));
    FFileResource.SetID(IntegerOf(ADataSet, "FileResource"));
    FFlags = IntegerOf(ADataSet, "Flags");
    FSequenceNumber = IntegerOf(ADataSet, "SequenceNumber");
}

void TStockerEntity::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FThumbnail.SetID(IntegerOf(ADataSet, "Thumbnail"));
    FFileResource.SetID(IntegerOf(ADataSet, "FileResource"));
}

// Kept apart from Read so that a derived class decides whether its table has the picture columns.
// Those that have them call it after TStockerEntity::Read, on the same row.
void TStockerEntity::ReadPicture(TDataSet& ADataSet) {
    FFileType = IntegerOf(ADataSet, "FileType");
    FWidth = IntegerOf(ADataSet, "Width");
    FHeight = IntegerOf(ADataSet, "Height");
}

QString TStockerEntity::GetDisplayText() const {
    QString text = TNamedEntity::GetDisplayText();
    if (text.isEmpty()) {
        // Without a name the file name stands in, less its folder and last extension:
        // "Fonts\OpenSans.ttf" gives "OpenSans" and "a.b.png" gives "a.b". Without a file the text
        // stays empty.
        if (const TFileResource* file = FFileResource.Value()) {
            text = QFileInfo(file->FileName()).completeBaseName();
        }
    }
    return text;
}

void TClipArt::Read(TDataSet& ADataSet) {
    TStockerEntity::Read(ADataSet);
    ReadPicture(ADataSet);
}

void TFrameMask::Read(TDataSet& ADataSet) {
    TStockerEntity::Read(ADataSet);
    ReadPicture(ADataSet);
}

void TBackground::Read(TDataSet& ADataSet) {
    TStockerEntity::Read(ADataSet);
    // The clamp keeps the cast within the kinds 0 to 5 whatever the column holds: 9 becomes 5 and
    // -1 becomes 0.
    FKind = static_cast<TBackgroundKind>(std::clamp(IntegerOf(ADataSet, "Kind"), 0, 5));
    ReadPicture(ADataSet);
}

void TMap::Read(TDataSet& ADataSet) {
    TStockerEntity::Read(ADataSet);
    ReadPicture(ADataSet);
}

// ---------------------------------------------------------------------------------------------------------
// TNode, TNodeMember

void TNode::Read(TDataSet& ADataSet) {
    // Dropped first because a row with NULL attributes creates no new list; an object that is read
    // again would otherwise keep the attributes of its earlier row.
    FAttributes.reset();
    TNamedEntity::Read(ADataSet);
    const TField attributes = ADataSet.FieldByName(QStringLiteral("Attributes"));
    if (!attributes.IsNull()) {
        FAttributes = std::make_unique<TStringList>();
        // With a strict delimiter only ";" separates entries, so a value may contain spaces. The
        // delimiter and quote settings must stand before SetDelimitedText, which splits the text
        // by them.
        FAttributes->SetStrictDelimiter(true);
        FAttributes->SetDelimiter(u';');
        FAttributes->SetQuoteChar(u'"');
        FAttributes->SetDelimitedText(attributes.AsString());
    }
}

// Unlike the base class, a node without a string resource shows no text and does not fall back to
// its name.
QString TNode::GetDisplayText() const {
    return FStringResource != 0 ? GetResourceString(FStringResource) : QString();
}

int TNode::IndexOfAttribute(const QString& AName) const {
    // A node without attributes has no list at all, so the null test must come first; -1 then
    // means "not found" in both cases.
    return FAttributes ? FAttributes->IndexOfName(AName) : -1;
}

bool TNode::HasAttribute(const QString& AName) const {
    return IndexOfAttribute(AName) >= 0;
}

QString TNode::ReadAttributeString(const QString& AName, const QString& ADefault) const {
    const int index = IndexOfAttribute(AName);
    if (index < 0) {
        return ADefault;
    }
    QString value = FAttributes->ValueFromIndex(index);
    // A value may keep its own quotes after the split. The length test matters because a single
    // quote character both starts and ends with a quote, yet encloses nothing.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
        value = AnsiDequotedStr(value, u'"');
    }
    return value;
}

int TNode::ReadAttributeInteger(const QString& AName, int ADefault) const {
    // The default covers a missing attribute only; one that is present goes to StrToInt whatever
    // its text, even when it is empty.
    return HasAttribute(AName) ? StrToInt(ReadAttributeString(AName, QString())) : ADefault;
}

// Builds the child list once; later calls return at the first test. The public methods call it
// while they already hold FLock, so FLock has to be a lock that the same thread can take again.
void TNode::LoadItems() {
    std::lock_guard lock(FLock);
    if (FItems) {
        return;
    }
    std::vector<TNodeMember*> members = CatalogueManager->List<TNodeMember>(QStringLiteral("Node=?"), {FID});
    // The query asks for no order, so the members are sorted here. Members with equal sequence
    // numbers may come out in either order, as std::sort is not stable.
    std::sort(members.begin(), members.end(),
              [](TNodeMember* A, TNodeMember* B) { return A->SequenceNumber() < B->SequenceNumber(); });
    auto items = std::make_unique<std::vector<TCustomEntity*>>();
    items->reserve(members.size());
    for (TNodeMember* member : members) {
        items->push_back(member->Entity());
    }
    // Published only when complete: if the query or the lookup of an entity throws, FItems stays
    // null and the next call tries again.
    FItems = std::move(items);
}

// Tells a child node where it hangs in the tree; items that are not nodes, and null, pass without
// effect. The depth builds on that of this node, so a tree has to be walked from the root down:
// below a node of depth 2 the children get 3. A node listed under several parents keeps the one
// that handed it out last.
void TNode::Reach(TCustomEntity* AItem) {
    if (auto* node = dynamic_cast<TNode*>(AItem)) {
        node->FParent.store(this, std::memory_order_release);
        // Stored after the parent, so a thread that reads the new depth with an acquire load sees
        // the new parent as well.
        node->FTreeDepth.store(TreeDepth() + 1, std::memory_order_release);
    }
}

int TNode::Count() {
    std::lock_guard lock(FLock);
    LoadItems();
    return static_cast<int>(FItems->size());
}

TCustomEntity* TNode::GetItem(int AIndex) {
    std::lock_guard lock(FLock);
    LoadItems();
    // Tested while the index is still signed, before the cast to size_t. With three items 0 to 2
    // are valid, and -1 and 3 raise the exception.
    if (AIndex < 0 || AIndex >= static_cast<int>(FItems->size())) {
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    }
    TCustomEntity* item = (*FItems)[static_cast<size_t>(AIndex)];
    Reach(item);
    return item;
}

// Hands out a copy of the list, so the caller can loop without holding the lock and a later Add
// does not disturb the loop. Every child node has its parent and depth set before the copy is
// returned.
std::vector<TCustomEntity*> TNode::GetEnumerator() {
    std::lock_guard lock(FLock);
    LoadItems();
    for (TCustomEntity* item : *FItems) {
        Reach(item);
    }
    return *FItems;
}

// Searches the direct children only, in sequence order, and ignores case. The first match wins,
// and only that node has its parent and depth set; without a match the result is null.
TNode* TNode::NodeByName(const QString& AName) {
    std::lock_guard lock(FLock);
    LoadItems();
    for (TCustomEntity* item : *FItems) {
        auto* node = dynamic_cast<TNode*>(item);
        if (node != nullptr && SameText(node->Name(), AName)) {
            Reach(node);
            return node;
        }
    }
    return nullptr;
}

// Appends to the list in memory only: no member row is written, and the new item goes last
// whatever the sequence numbers of the others. Its parent and depth are set when it is next handed
// out. The list must be loaded first, since FItems is null until then.
void TNode::Add(TCustomEntity* AObject) {
    std::lock_guard lock(FLock);
    LoadItems();
    FItems->push_back(AObject);
}

bool TNode::Contains(const TCustomEntity* AObject) {
    std::lock_guard lock(FLock);
    LoadItems();
    // Compares pointers, so another object with the same id does not count as contained.
    return std::find(FItems->begin(), FItems->end(), AObject) != FItems->end();
}

void TNodeMember::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FNode.SetID(IntegerOf(ADataSet, "Node"));
    FEntity.SetID(IntegerOf(ADataSet, "Entity"));
    FSequenceNumber = IntegerOf(ADataSet, "SequenceNumber");
}

// ---------------------------------------------------------------------------------------------------------
// TDealer, TCustomer, TCountry, TProvince

void TDealer::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FName = TextOf(ADataSet, "Name");
    FAddressLine1 = TextOf(ADataSet, "AddressLine1");
    FAddressLine2 = TextOf(ADataSet, "AddressLine2");
    FAddressLine3 = TextOf(ADataSet, "AddressLine3");
    FPostalCode = TextOf(ADataSet, "PostalCode");
    FCity = TextOf(ADataSet, "City");
    FStateOrProvince = TextOf(ADataSet, "StateOrProvince");
    FCountryCode = TextOf(ADataSet, "CountryCode");
    FTelephoneNumber = TextOf(ADataSet, "TelephoneNumber");
    Fhorario_lv = TextOf(ADataSet, "horario_lv");
    Fhorario_s = TextOf(ADataSet, "horario_s");
    Fhorario_f = TextOf(ADataSet, "horario_f");
    Fobservaciones = TextOf(ADataSet, "observaciones");
    Frotulo = TextOf(ADataSet, "rotulo");
    Flongitud = ADataSet.FieldByName(QStringLiteral("longitud")).AsFloat();
    Flatitud = ADataSet.FieldByName(QStringLiteral("latitud")).AsFloat();
    Fdistrito = TextOf(ADataSet, "distrito");
    FShippingMethod = IntegerOf(ADataSet, "ShippingMethod");
    FRelease = IntegerOf(ADataSet, "Release");
    FActive = IntegerOf(ADataSet, "Active") != 0;
}

// Empty texts, zero coordinates and shipping method 0 are stored as NULL, which makes "not given"
// look the same in each of these columns. Release and Active are written as they are, so their 0
// stays a real value.
void TDealer::Write(TDataSet& ADataSet) {
    TCustomEntity::Write(ADataSet);
    const QString empty;
    SetField(ADataSet, "ID", FID);
    SetField(ADataSet, "Name", NullIf(FName, empty));
    SetField(ADataSet, "AddressLine1", NullIf(FAddressLine1, empty));
    SetField(ADataSet, "AddressLine2", NullIf(FAddressLine2, empty));
    SetField(ADataSet, "AddressLine3", NullIf(FAddressLine3, empty));
    SetField(ADataSet, "PostalCode", NullIf(FPostalCode, empty));
    SetField(ADataSet, "City", NullIf(FCity, empty));
    SetField(ADataSet, "StateOrProvince", NullIf(FStateOrProvince, empty));
    SetField(ADataSet, "CountryCode", NullIf(FCountryCode, empty));
    SetField(ADataSet, "TelephoneNumber", NullIf(FTelephoneNumber, empty));
    SetField(ADataSet, "horario_lv", NullIf(Fhorario_lv, empty));
    SetField(ADataSet, "horario_s", NullIf(Fhorario_s, empty));
    SetField(ADataSet, "horario_f", NullIf(Fhorario_f, empty));
    SetField(ADataSet, "observaciones", NullIf(Fobservaciones, empty));
    SetField(ADataSet, "rotulo", NullIf(Frotulo, empty));
    SetField(ADataSet, "longitud", NullIf(Flongitud, 0.0));
    SetField(ADataSet, "latitud", NullIf(Flatitud, 0.0));
    SetField(ADataSet, "distrito", NullIf(Fdistrito, empty));
    SetField(ADataSet, "ShippingMethod", NullIf(FShippingMethod, 0));
    SetField(ADataSet, "Release", FRelease);
    SetField(ADataSet, "Active", FActive ? 1 : 0);
}

void TCustomer::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FUserName = TextOf(ADataSet, "username");
    // Holds the protected form of the password; the plain text is produced only on request, by
    // Password.
    FPassword = ADataSet.FieldByName(QStringLiteral("password")).AsBytes();
    FFirstName = TextOf(ADataSet, "FirstName");
    FLastName = TextOf(ADataSet, "LastName");
    FAddressLine1 = TextOf(ADataSet, "AddressLine1");
    FPostalCode = TextOf(ADataSet, "PostalCode");
    FCity = TextOf(ADataSet, "City");
    FStateOrProvince = TextOf(ADataSet, "StateOrProvince");
    FTelephoneNumber = TextOf(ADataSet, "TelephoneNumber");
}

void TCustomer::Write(TDataSet& ADataSet) {
    const QString empty;
    // An empty user name is stored as an empty text, not NULL.
    SetField(ADataSet, "username", FUserName.isNull() ? QStringLiteral("") : FUserName);
    SetField(ADataSet, "password", FPassword);
    SetField(ADataSet, "FirstName", NullIf(FFirstName, empty));
    SetField(ADataSet, "LastName", NullIf(FLastName, empty));
    SetField(ADataSet, "AddressLine1", NullIf(FAddressLine1, empty));
    SetField(ADataSet, "PostalCode", NullIf(FPostalCode, empty));
    SetField(ADataSet, "City", NullIf(FCity, empty));
    SetField(ADataSet, "StateOrProvince", NullIf(FStateOrProvince, empty));
    SetField(ADataSet, "TelephoneNumber", NullIf(FTelephoneNumber, empty));
}

// An empty result can mean that no password is stored or that the stored bytes could not be
// unprotected; the caller cannot tell the two apart.
QString TCustomer::Password() const {
    QString text;
    if (FPassword.isEmpty() || !UnprotectString(FPassword, text)) {
        return QString();
    }
    return text;
}

bool TCustomer::SetPassword(const QString& AValue) {
    // Cleared before anything else, so the former password is gone even when protecting the new
    // one fails and the method answers false. An empty value just removes the password and counts
    // as success.
    FPassword.clear();
    if (AValue.isEmpty()) {
        return true;
    }
    return ProtectString(AValue, FPassword);
}

void TCountry::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FLanguageID = IntegerOf(ADataSet, "LanguageID");
    FCountryCode = TextOf(ADataSet, "CountryCode");
    FPostalCodeMask = TextOf(ADataSet, "PostalCodeMask");
    FUE = ADataSet.FieldByName(QStringLiteral("UE")).AsBoolean();
    FEnabled = ADataSet.FieldByName(QStringLiteral("Enabled")).AsBoolean();
}

void TCountry::Write(TDataSet& ADataSet) {
    TCustomEntity::Write(ADataSet);
    SetField(ADataSet, "LanguageID", FLanguageID);
    SetField(ADataSet, "CountryCode", FCountryCode);
    SetField(ADataSet, "PostalCodeMask", FPostalCodeMask);
    ADataSet.FieldByName(QStringLiteral("UE")).SetAsBoolean(FUE);
    ADataSet.FieldByName(QStringLiteral("Enabled")).SetAsBoolean(FEnabled);
}

void TCountry::Assign(const ICustomEntity* AObject) {
    TNamedEntity::Assign(AObject);
    if (const auto* source = dynamic_cast<const TCountry*>(AObject)) {
        FLanguageID = source->FLanguageID;
        FCountryCode = source->FCountryCode;
        FPostalCodeMask = source->FPostalCodeMask;
        FUE = source->FUE;
    }
}

// Any Active value other than 0 counts as active, as it does for dealers.
void TProvince::Read(TDataSet& ADataSet) {
    TCustomEntity::Read(ADataSet);
    FName = TextOf(ADataSet, "Name");
    FPostalCode = TextOf(ADataSet, "PostalCode");
    FActive = IntegerOf(ADataSet, "Active") != 0;
}

// ---------------------------------------------------------------------------------------------------------
// Page numbers

void TPageNumberFormat::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FValue = TextOf(ADataSet, "Value");
    FFontFamily = TextOf(ADataSet, "FontFamily");
    FFontSize = static_cast<float>(ADataSet.FieldByName(QStringLiteral("FontSize")).AsFloat());
    // Only the low byte is kept, since the field is eight bits wide: 0x105 becomes 0x05. The
    // styled settings below are cut the same way.
    FFontStyle = static_cast<uint8_t>(IntegerOf(ADataSet, "FontStyle") & 0xFF);
    // Read as a 64-bit integer because a colour that uses all 32 bits does not fit a signed int.
    FFontColor = CatalogueColorToAlphaColor(ADataSet.FieldByName(QStringLiteral("Color")).AsLargeInt());
    FStyledSettings = static_cast<uint8_t>(IntegerOf(ADataSet, "StyledSettings") & 0xFF);
}

void TPageNumberFormat::Assign(const ICustomEntity* AObject) {
    TNamedEntity::Assign(AObject);
    if (const auto* source = dynamic_cast<const TPageNumberFormat*>(AObject)) {
        FValue = source->FValue;
        FFontFamily = source->FFontFamily;
        FFontSize = source->FFontSize;
        FFontStyle = source->FFontStyle;
        FFontColor = source->FFontColor;
        FStyledSettings = source->FStyledSettings;
    }
}

void TPageNumberStyle::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    // Position is held to 0 to 2 and alignment to 0 to 4, so an out-of-range column gives the
    // nearest valid value: an alignment of 7 becomes 4.
    FPosition = static_cast<TPageNumberPosition>(std::clamp(IntegerOf(ADataSet, "Position"), 0, 2));
    FAlignment = static_cast<TPageNumberAlignment>(std::clamp(IntegerOf(ADataSet, "Alignment"), 0, 4));
    FSequenceNumber = IntegerOf(ADataSet, "SequenceNumber");
}

void TPageNumberStyle::Assign(const ICustomEntity* AObject) {
    TNamedEntity::Assign(AObject);
    if (const auto* source = dynamic_cast<const TPageNumberStyle*>(AObject)) {
        FPosition = source->FPosition;
        FAlignment = source->FAlignment;
        FSequenceNumber = source->FSequenceNumber;
    }
}

// ---------------------------------------------------------------------------------------------------------

void RegisterEntities() {
    TEntityManager& manager = *CatalogueManager;
    manager.RegisterClass<TFileResource>(0, QStringLiteral("FileResources"));
    manager.RegisterClass<TNode>(13, QStringLiteral("Nodes"));
    manager.RegisterClass<TClipArt>(15, QStringLiteral("ClipArts"));
    manager.RegisterClass<TFrameMask>(16, QStringLiteral("FrameMasks"));
    manager.RegisterClass<TBackground>(17, QStringLiteral("Backgrounds"));
    manager.RegisterClass<TMap>(18, QStringLiteral("Maps"));
    manager.RegisterClass<TCountry>(19, QStringLiteral("Country"));
    manager.RegisterClass<TPageNumberFormat>(20, QStringLiteral("PageNumberFormats"));
    manager.RegisterClass<TPageNumberStyle>(21, QStringLiteral("PageNumberStyles"));
    manager.RegisterClass<TEntityImage>(22, QStringLiteral("EntitiesImages"));
    manager.RegisterClass<TLocationType>(23, QStringLiteral("LocationType"));
    manager.RegisterClass<TNodeMember>(24, QStringLiteral("NodeMembers"));
    manager.RegisterClass<TDealer>(34, QStringLiteral("Dealers"));
    manager.RegisterClass<TCustomer>(35, QStringLiteral("Customers"));
    manager.RegisterClass<TProvince>(36, QStringLiteral("Provinces"));
}

}  // namespace brv
