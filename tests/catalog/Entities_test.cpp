// labels: entities
// Catalogue files, entity pictures, side-bar items, the catalogue tree, shops, customers, countries and
// page-number styles, read from and written to a copy of the shipped catalogue.
#include "catalog/Entities.h"

#include "EntityFixture.h"
#include "catalog/CatalogueDatabase.h"
#include "catalog/Entities.ERP.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

using EntitiesTest = TEntityTest;

// The rule under test: a file whose content commit is 0 lives in the install folder and needs no
// install. Any other lives in the user data folder and needs one when it is missing on disk or
// when its current commit differs from its content commit. So 7/7 present is up to date, 7/7
// missing is not, and 7/6 is stale although the file is there.
TEST_F(EntitiesTest, FileResourcesKnowWhereTheyLiveAndWhenTheyNeedInstalling) {
    struct Case {
        int content;
        int current;
        bool present;
        bool installNeeded;
    };
    const Case cases[] = {
        {0, 0, false, false},  // shipped: never installed, even when missing
        {0, 3, true, false},  {7, 7, true, false}, {7, 7, false, true},
        {7, 6, true, true},   {7, 0, false, true},
    };
    int id = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content << "/" << c.current << "/" << c.present);
        // The number goes up before use, so the first case is row 901 with Azul901.png. A name per
        // case keeps a picture written for one case from counting as present in the next. The
        // stored backslash must come out as a slash in the path.
        const QString name = QStringLiteral("Fondos\\Azul%1.png").arg(++id);
        // A current commit of 0 is stored as NULL, which the entity has to read as "nothing
        // installed yet".
        Sql(QStringLiteral(
                "INSERT INTO FileResources (ID, Name, ContentFileCommit, CurrentFileCommit) VALUES "
                "(?, ?, ?, ?)"),
            {id, name, c.content, c.current == 0 ? QVariant() : QVariant(c.current)});
        const TFileResource* file = Find<TFileResource>(id);
        const QString expected =
            (c.content != 0 ? UserDataFolder : InstallFolder) + QStringLiteral("/Fondos/Azul%1.png").arg(id);
        EXPECT_EQ(file->FileName(), expected);
        // The file is written after the entity was read, so the 7/7 present case passes only if
        // InstallNeeded looks at the disk when it is called and not when the row is loaded.
        if (c.present) {
            TCatalogueFolders::WriteFile(expected, "png");
        }
        EXPECT_EQ(file->InstallNeeded(), c.installNeeded);
    }

    // The stored name is ..\..\x, which would climb out of the user data folder. It must end in an
    // exception and not in a path.
    Sql(QStringLiteral(
        "INSERT INTO FileResources (ID, Name, ContentFileCommit) VALUES (950, '..\\..\\x', 1)"));
    EXPECT_THROW(Find<TFileResource>(950)->FileName(), ECatalogueFileName);
}

TEST_F(EntitiesTest, FileResourceWriteStoresEveryColumn) {
    TFileResource file;
    file.SetName(QStringLiteral("Fuentes\\Oswald.ttf"));
    file.SetFileSize(1234);
    file.SetHash(QByteArray(32, '\x11'));
    file.SetContentFileCommit(9);
    Manager().Save(&file);  // no ID: the database gives one
    ASSERT_GT(file.ID(), 0);
    // Save leaves the object with the caller, so this lookup builds a second entity from the row.
    // The comparisons below therefore check what was stored, not what the setters kept in memory.
    const TFileResource* read = Find<TFileResource>(file.ID());
    EXPECT_EQ(read->Name(), file.Name());
    EXPECT_EQ(read->FileSize(), 1234);
    EXPECT_EQ(read->Hash(), file.Hash());
    EXPECT_EQ(read->ContentFileCommit(), 9);
    // The current commit was not set before saving, and it reads back as 0.
    EXPECT_EQ(read->CurrentFileCommit(), 0);
}

TEST_F(EntitiesTest, SideBarItemsAndPicturesResolveTheirFiles) {
    // The name has two dots on purpose: the display text must lose the folder and the last
    // extension only, giving Estrella.dorada.
    Sql(
        QStringLiteral("INSERT INTO FileResources (ID, Name) VALUES (900, 'Adornos\\Estrella.dorada.png'), "
                       "(901, 'Adornos\\Estrella.thumb')"));
    // Clip 1 has neither a name nor a text, so it falls back to its file's name. Clip 2 has a name
    // and a NULL thumbnail, which must resolve to nullptr.
    Sql(QStringLiteral(
        "INSERT INTO ClipArts (ID, Name, StringResource, Thumbnail, FileResource, FileType, Width, "
        "Height) VALUES (1, NULL, NULL, 901, 900, 2, 640, 480), (2, 'Luna', 0, NULL, 900, 2, 1, 1)"));
    Sql(QStringLiteral("INSERT INTO Backgrounds (ID, Name, FileResource, Kind) VALUES (1, 'Cielo', 900, 4)"));
    // A product of the test's own, so that no shipped picture belongs to it.
    Sql(QStringLiteral("INSERT INTO Products (ID, Name) VALUES (900, 'Postal')"));
    // The Entity column holds a packed ID, with the class in the top byte and the row below it:
    // product 900 is 1 * 16777216 + 900 = 16778116. Both pictures belong to that product and
    // differ in their flags.
    Sql(QStringLiteral("INSERT INTO EntitiesImages (ID, Entity, FileResource, Flags, SequenceNumber) VALUES "
                       "(900, ?, 900, 1, 2), (901, ?, 901, 2, 1)"),
        {Packed(1, 900), Packed(1, 900)});

    TClipArt* clip = Find<TClipArt>(1);
    EXPECT_EQ(clip->GetDisplayText(), QStringLiteral("Estrella.dorada"));
    EXPECT_EQ(clip->Thumbnail(), Find<TFileResource>(901));
    EXPECT_EQ(clip->FileResource(), Find<TFileResource>(900));
    EXPECT_EQ(clip->Width(), 640);
    EXPECT_EQ(Find<TClipArt>(2)->GetDisplayText(), QStringLiteral("Luna"));
    EXPECT_EQ(Find<TClipArt>(2)->Thumbnail(), nullptr);
    EXPECT_EQ(Find<TBackground>(1)->Kind(), TBackgroundKind::Pattern);

    TEntityImage* image = Find<TEntityImage>(900);
    EXPECT_EQ(image->Entity(), Find<TProduct>(900));
    EXPECT_EQ(image->FileResource(), Find<TFileResource>(900));
    // Only the picture flagged for the detail frames is listed.
    const auto detail =
        Manager().List<TEntityImage>(QStringLiteral("Entity=? and (Flags & 1!=0)"), {Packed(1, 900)});
    // Picture 900 has flags 1, and 1 & 1 is 1, so it is listed. Picture 901 has flags 2, and 2 & 1
    // is 0, so it is left out.
    ASSERT_EQ(detail.size(), 1u);
    EXPECT_EQ(detail.front(), image);
}

TEST_F(EntitiesTest, NodeAttributes) {
    // Attributes are name=value pairs parted by semicolons. Quotes round a value are optional and
    // are not part of it, so "123" in quotes and a bare 7 both read as integers. Names match in
    // any letter case.
    Sql(
        QStringLiteral("INSERT INTO Nodes (ID, Name, Attributes) VALUES "
                       "(900, 'a', 'text=\"Hola mundo\";Product=\"123\";Cover=7;Vacio='), (901, 'b', NULL)"));
    const TNode* node = Find<TNode>(900);
    EXPECT_TRUE(node->HasAttribute(QStringLiteral("PRODUCT")));
    EXPECT_EQ(node->ReadAttributeInteger(QStringLiteral("Product"), 0), 123);
    EXPECT_EQ(node->ReadAttributeInteger(QStringLiteral("cover"), 0), 7);
    EXPECT_EQ(node->ReadAttributeInteger(QStringLiteral("Falta"), 5), 5);
    EXPECT_EQ(node->ReadAttributeString(QStringLiteral("text"), QString()), QStringLiteral("Hola mundo"));
    // An attribute that is there but empty gives the empty string. The default is for a missing
    // attribute only.
    EXPECT_EQ(node->ReadAttributeString(QStringLiteral("Vacio"), QStringLiteral("x")), QString());
    // Text that is not a number throws, so a damaged value is not hidden behind the default.
    EXPECT_THROW(node->ReadAttributeInteger(QStringLiteral("text"), 0), EConvertError);

    // A NULL Attributes column acts as an empty list: each read returns its default.
    const TNode* bare = Find<TNode>(901);
    EXPECT_FALSE(bare->HasAttribute(QStringLiteral("Product")));
    EXPECT_EQ(bare->ReadAttributeInteger(QStringLiteral("Product"), -1), -1);
    EXPECT_EQ(bare->ReadAttributeString(QStringLiteral("text"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(EntitiesTest, NodeMembersInOrderWithTheirParents) {
    Sql(
        QStringLiteral("INSERT INTO Nodes (ID, Name, StringResource) VALUES (900, 'raiz', NULL), "
                       "(901, 'Hijos', 20002), (902, 'nieto', NULL)"));
    // Sequence numbers run against the row IDs here, so the test fails if members come in ID
    // order. Product 1 has number 1 and comes first, node 901 has number 2, and the third member
    // names a product that does not exist.
    Sql(QStringLiteral("INSERT INTO NodeMembers (ID, Node, Entity, SequenceNumber) VALUES "
                       "(900, 900, ?, 2), (901, 900, ?, 1), (902, 900, ?, 3), (903, 901, ?, 1)"),
        {Packed(13, 901), Packed(1, 1), Packed(1, 9999), Packed(13, 902)});
    TNode* root = Find<TNode>(900);
    TNode* child = Find<TNode>(901);
    ASSERT_EQ(root->Count(), 3);
    EXPECT_EQ(root->GetItem(0), Find<TProduct>(1));
    EXPECT_EQ(root->GetItem(1), child);
    // The lost member keeps its place, so Count stays 3 and positions still match the rows.
    // Callers of GetItem have to expect nullptr inside the valid range.
    EXPECT_EQ(root->GetItem(2), nullptr);  // a member whose entity is gone
    EXPECT_THROW(root->GetItem(3), EArgumentOutOfRangeException);
    EXPECT_THROW(root->GetItem(-1), EArgumentOutOfRangeException);
    EXPECT_EQ(child->Parent(), root);
    EXPECT_EQ(child->TreeDepth(), 1);

    EXPECT_EQ(child->NodeByName(QStringLiteral("NIETO")), Find<TNode>(902));
    // Depth counts the steps up to the root: 902 to 901 to 900 makes 2.
    EXPECT_EQ(Find<TNode>(902)->TreeDepth(), 2);
    EXPECT_EQ(root->NodeByName(QStringLiteral("hijos")), child);
    // The root's members include a product and an empty place, so a search that finds no match has
    // to get past both.
    EXPECT_EQ(root->NodeByName(QStringLiteral("otro")), nullptr);

    // Nodes show their localised text only.
    EXPECT_EQ(child->GetDisplayText(), QStringLiteral("Fotolibros"));
    // The root has the name raiz but no string resource, and the name is not used as a fallback.
    EXPECT_EQ(root->GetDisplayText(), QString());
}

TEST_F(EntitiesTest, DealerWritesEmptyValuesAsNull) {
    TDealer dealer;
    dealer.SetName(QStringLiteral("Tienda nueva"));
    dealer.SetActive(true);
    // This must come before SetID: the dealer still has ID 0, and Save has to refuse it without
    // writing a row.
    EXPECT_THROW(Manager().Save(&dealer), EAssertionFailed);  // a dealer is saved with its own ID
    dealer.SetID(900);
    Manager().Save(&dealer);
    // None of these was set on the dealer. They have to be stored as NULL, not as empty text or 0,
    // and the reads below turn NULL back into an empty string and 0.0.
    for (const char* column : {"observaciones", "longitud", "latitud", "ShippingMethod", "AddressLine2"}) {
        EXPECT_EQ(TypeOf(QStringLiteral("Dealers"), QLatin1String(column), 900), QStringLiteral("null"))
            << column;
    }
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Release FROM Dealers WHERE ID=900")), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Active FROM Dealers WHERE ID=900")), 1);
    const TDealer* read = Find<TDealer>(900);
    EXPECT_EQ(read->Name(), QStringLiteral("Tienda nueva"));
    EXPECT_EQ(read->observaciones(), QString());
    EXPECT_EQ(read->longitud(), 0.0);

    // A stored 2 counts as active. Update writes the flag back as 1, although nothing was changed
    // through a setter, so writing an entity also brings its Boolean columns to 0 or 1.
    Sql(QStringLiteral("INSERT INTO Dealers (ID, Name, longitud, Active) VALUES (901, 'Dos', -3.5, 2)"));
    TDealer* two = Find<TDealer>(901);
    EXPECT_TRUE(two->Active());
    EXPECT_EQ(two->longitud(), -3.5);
    Manager().Update(two);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Active FROM Dealers WHERE ID=901")), 1);
}

TEST_F(EntitiesTest, CustomerKeepsThePasswordOnlyProtected) {
    // The provider is registered by its address and lives on this test's stack, so the
    // registration is replaced further down and cleared at the end.
    TTestKeyProvider keys(true);
    SetProtectKeyProvider(&keys);
    TCustomer customer;
    customer.SetFirstName(QStringLiteral("Ana"));
    ASSERT_TRUE(customer.SetPassword(QStringLiteral("contraseña")));
    Manager().Save(&customer);
    ASSERT_GT(customer.ID(), 0);
    // Empty values are not treated alike here: a user name that was not set is stored as text, a
    // missing telephone number as NULL.
    EXPECT_EQ(TypeOf(QStringLiteral("Customers"), QStringLiteral("username"), customer.ID()),
              QStringLiteral("text"));
    EXPECT_EQ(TypeOf(QStringLiteral("Customers"), QStringLiteral("TelephoneNumber"), customer.ID()),
              QStringLiteral("null"));
    const QByteArray stored =
        Scalar(QStringLiteral("SELECT password FROM Customers WHERE ID=?"), {customer.ID()}).toByteArray();
    EXPECT_FALSE(stored.isEmpty());
    // The search uses the UTF-8 bytes, since the password has a letter outside ASCII.
    EXPECT_FALSE(stored.contains(QStringLiteral("contraseña").toUtf8()));
    // The manager reads its own customer from the row, so this password has been through the
    // database and back.
    EXPECT_EQ(Find<TCustomer>(customer.ID())->Password(), QStringLiteral("contraseña"));
    EXPECT_EQ(Find<TCustomer>(customer.ID())->FirstName(), QStringLiteral("Ana"));

    // Without a key store nothing is kept, rather than the clear text.
    TTestKeyProvider none(false);
    SetProtectKeyProvider(&none);
    TCustomer other;
    EXPECT_FALSE(other.SetPassword(QStringLiteral("secreto")));
    EXPECT_TRUE(other.ProtectedPassword().isEmpty());
    // This is the same object that gave the password above, and now it gives none. Password must
    // therefore ask for the key on each call and not keep the clear text.
    EXPECT_EQ(Find<TCustomer>(customer.ID())->Password(), QString());
    SetProtectKeyProvider(nullptr);
}

TEST_F(EntitiesTest, CountryWritesItsColumnsButNotItsName) {
    TCountry country;
    country.SetName(QStringLiteral("Italia"));
    country.SetLanguageID(1040);
    country.SetCountryCode(QStringLiteral("IT"));
    country.SetUE(true);
    country.SetID(900);
    Manager().Save(&country);
    // The name was set on the entity, yet the column stays NULL.
    EXPECT_EQ(TypeOf(QStringLiteral("Country"), QStringLiteral("Name"), 900), QStringLiteral("null"));
    const TCountry* read = Find<TCountry>(900);
    EXPECT_EQ(read->LanguageID(), 1040);
    EXPECT_EQ(read->CountryCode(), QStringLiteral("IT"));
    EXPECT_TRUE(read->UE());
    EXPECT_FALSE(read->Enabled());
    EXPECT_FALSE(Find<TCountry>(3)->UE());  // the shipped Andorra
}

TEST_F(EntitiesTest, PageNumberFormatsAndStyles) {
    struct Case {
        qint64 stored;
        TAlphaColor expected;
    };
    // The stored colour has red in its lowest byte, while the result has alpha on top, then red,
    // green and blue. The three colour bytes swap round and alpha becomes FF whatever the stored
    // top byte was: 0x7F123456 loses 7F, 12 34 56 turns into 56 34 12, and the result is
    // 0xFF563412.
    const Case cases[] = {{255, 0xFFFF0000},
                          {0x00FF00, 0xFF00FF00},
                          {0xFF0000, 0xFF0000FF},
                          {0, 0xFF000000},
                          {0x7F123456, 0xFF563412}};
    int id = 900;
    for (const Case& c : cases) {
        Sql(QStringLiteral("INSERT INTO PageNumberFormats (ID, Name, Color, FontStyle, FontSize) VALUES "
                           "(?, 'f', ?, 258, 10.5)"),
            {++id, c.stored});
        const TPageNumberFormat* format = Find<TPageNumberFormat>(id);
        EXPECT_EQ(format->FontColor(), c.expected) << c.stored;
        // The stored 258 is 0x102, and only its low byte, 2, is kept as the style.
        EXPECT_EQ(format->FontStyle(), 2);
        EXPECT_EQ(format->FontSize(), 10.5f);
    }
    const TPageNumberStyle* style = Find<TPageNumberStyle>(3);
    EXPECT_EQ(style->Position(), pnBottom);
    EXPECT_EQ(style->Alignment(), pnExternal);
    TPageNumberStyle copy;
    copy.Assign(style);
    EXPECT_EQ(copy.Name(), style->Name());
    EXPECT_EQ(copy.SequenceNumber(), style->SequenceNumber());
}

TEST_F(EntitiesTest, InitEntityManagerRunsOnce) {
    // The fixture has already called InitEntityManager. A second call must leave the manager in
    // place, because entity pointers handed out so far belong to it.
    TEntityManager* manager = CatalogueManager;
    InitEntityManager();
    EXPECT_EQ(CatalogueManager, manager);
    EXPECT_NE(Find<TERPMaterial>(1), nullptr);
    EXPECT_EQ(Find<TERPMaterial>(1)->ITEMID(), QStringLiteral("ACOLCHADO"));
    EXPECT_EQ(Manager().List<TProvince>(QStringLiteral("Active=0")).size(), 2u);
}

}  // namespace
}  // namespace brv
