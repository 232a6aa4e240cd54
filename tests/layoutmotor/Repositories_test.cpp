// labels: motors
// The repositories of the layout motors: which templates a request offers (page number, month, category,
// installation), how the choice prefers the least used at random or goes in turn, the templates loaded
// from their files or taken from the catalogue, the background rate and choice, and the cover lookup.
#include "layoutmotor/Assistant.Motor.Repository.h"

#include "MotorFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace brv {
namespace {

using motortest::TMotorTest;

class RepositoriesTest : public TMotorTest {
protected:
    // Items "<Item File=... Category=...>" of templates t1..tn of the given categories, each written with
    // one page of its category.
    void AddTemplates(const std::vector<int>& ACategories) {
        int id = 9200;
        for (int category : ACategories) {
            ++id;
            AddTemplate(id, QStringLiteral("t%1").arg(id - 9200), {category});
        }
    }
    // The repository read from the text of its "Layouts" element.
    void ReadLayouts(TLayoutRepository& ARepository, const char* AXml) {
        ARepository.Read(Parse(AXml));
        ARepository.SetRandomSource(&Random);
    }
    // The names of the items a request hands out over ASheets sheets, one accepted per sheet.
    QStringList OneAPerSheet(TLayoutRepository& ARepository, const QString& ACategory, int ASheets) {
        QStringList names;
        for (int sheet = 0; sheet < ASheets; ++sheet) {
            ARepository.Reset();
            TLayoutRepositoryItem* item = ARepository.RequestCategory(ACategory);
            names << (item != nullptr ? item->Name() : QStringLiteral("-"));
            if (item != nullptr) {
                item->FreeResources();
            }
        }
        return names;
    }

    TMotorRandom Random{1};
};

const char* const kThreeOfCategory1 = R"(<Layouts>
    <Item Name="A" File="Layouts\t1.lay"/><Item Name="B" File="Layouts\t2.lay"/>
    <Item Name="C" File="Layouts\t3.lay"/></Layouts>)";

TEST_F(RepositoriesTest, ElementWithoutAttributesChoosesAtRandomWithAverage100) {
    AddTemplates({1});
    TLayoutRepository repository;
    ReadLayouts(repository, R"(<Layouts><Item File="Layouts\t1.lay" ID="abc" Month="x"/></Layouts>)");
    EXPECT_EQ(repository.Average(), 100);
    EXPECT_TRUE(repository.Random());
    ASSERT_EQ(repository.Count(), 1);
    EXPECT_EQ(repository.Get(0)->ID(), 0);
    EXPECT_EQ(repository.Get(0)->Month(), 0);
    EXPECT_EQ(repository.Get(0)->FileResource(), Find<TFileResource>(9201));

    repository.Read(Parse(R"(<Layouts Average="12,5" Random="no"/>)"));
    EXPECT_EQ(repository.Average(), 12.5);
    EXPECT_FALSE(repository.Random());
    EXPECT_EQ(repository.Count(), 0);
    repository.Read(pugi::xml_node());
    EXPECT_EQ(repository.Count(), 0);
    // An unknown file ends the reading; the item that raised is kept.
    EXPECT_THROW(repository.Read(Parse(R"(<L><Item File="Layouts\t1.lay"/><Item File="No\existe.lay"/>
        <Item File="Layouts\t1.lay"/></L>)")),
                 EAssertionFailed);
    EXPECT_EQ(repository.Count(), 2);
}

TEST_F(RepositoriesTest, ALoneCandidateIsGivenEveryTimeUncounted) {
    AddTemplates({1, 2});
    TLayoutRepository repository;
    ReadLayouts(repository, R"(<Layouts><Item Name="A" File="Layouts\t1.lay"/>
        <Item Name="B" File="Layouts\t2.lay"/></Layouts>)");
    for (int sheet = 0; sheet < 3; ++sheet) {
        repository.Reset();
        TLayoutRepositoryItem* item = repository.RequestCategory(QStringLiteral("1"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name(), QStringLiteral("A"));
        EXPECT_FALSE(item->Check());
        EXPECT_EQ(item->RefCount(), 0);
        // Even a second request of the same sheet gets it.
        EXPECT_EQ(repository.RequestCategory(QStringLiteral("1")), item);
    }
    EXPECT_EQ(repository.RequestCount(), 0);
    EXPECT_EQ(repository.RequestAccepted(), 0);
    EXPECT_EQ(repository.RequestCategory(QStringLiteral("3")), nullptr);
}

// Accepting a template adds 1 to its use count and 5 to its recency weight; each sheet takes 1 off the
// weight. So with three templates and one sheet after another, the two not used last always weigh less.
TEST_F(RepositoriesTest, RandomChoiceTakesTheLeastUsedAndWeighsRecentUse) {
    AddTemplates({1, 1, 1});
    TLayoutRepository repository;
    ReadLayouts(repository, kThreeOfCategory1);
    repository.Reset();
    TLayoutRepositoryItem* first = repository.RequestCategory(QStringLiteral("1"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Check());
    EXPECT_EQ(first->RefCount(), 6);
    EXPECT_EQ(repository.RequestCount(), 1);
    EXPECT_EQ(repository.RequestAccepted(), 1);
    first->FreeResources();
    const int expected[] = {5, 4, 3, 2, 1, 1};
    for (int weight : expected) {
        repository.Reset();
        EXPECT_EQ(first->RefCount(), weight);
        EXPECT_EQ(first->UseCount(), 1);
    }
    // Now all weigh 0 or 1; the two never used come first.
    repository.Reset();
    TLayoutRepositoryItem* second = repository.RequestCategory(QStringLiteral("1"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
}

// Over many seeds: in every run of three sheets each of the three templates is used once, whatever the
// seed, and the order of the first three is uniform over the six orders.
TEST_F(RepositoriesTest, LeastUsedPropertyOverManySeeds) {
    AddTemplates({1, 1, 1});
    std::map<QString, int> orders;
    constexpr int kSeeds = 600;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        TLayoutRepository repository;
        ReadLayouts(repository, kThreeOfCategory1);
        Random.SetSeed(seed);
        const QStringList names = OneAPerSheet(repository, QStringLiteral("1"), 12);
        for (int i = 0; i + 2 < names.size(); ++i) {
            const QStringList window = names.mid(i, 3);
            ASSERT_EQ(QSet<QString>(window.begin(), window.end()).size(), 3)
                << "seed " << seed << ": " << names.join(QLatin1Char(' ')).toStdString();
        }
        ++orders[names.mid(0, 3).join(QString())];
    }
    ASSERT_EQ(orders.size(), 6u);
    // Each order is expected 100 times; 60 to 140 is more than four standard deviations either side.
    for (const auto& [order, count] : orders) {
        EXPECT_GE(count, 60) << order.toStdString();
        EXPECT_LE(count, 140) << order.toStdString();
    }
}

TEST_F(RepositoriesTest, ARejectedTemplateIsNotOfferedAgainForTheSheet) {
    AddTemplates({1, 1, 1});
    for (bool random : {true, false}) {
        SCOPED_TRACE(random ? "at random" : "in turn");
        TLayoutRepository repository;
        ReadLayouts(repository, kThreeOfCategory1);
        repository.SetRandom(random);
        repository.Reset();
        QSet<TLayoutRepositoryItem*> offered;
        for (int i = 0; i < 3; ++i) {
            TLayoutRepositoryItem* item = repository.RequestCategory(QStringLiteral("1"));
            ASSERT_NE(item, nullptr);
            EXPECT_FALSE(offered.contains(item));
            offered.insert(item);
            repository.Release(item);
            EXPECT_EQ(item->RefCount(), 0);
            EXPECT_FALSE(item->OwnsLayout());
        }
        // Every candidate was rejected: nothing is left for this sheet.
        EXPECT_EQ(repository.RequestCategory(QStringLiteral("1")), nullptr);
        EXPECT_EQ(repository.RequestAccepted(), 0);
        repository.Release(nullptr);
        EXPECT_EQ(repository.RequestCount(), 0);
        // The next sheet offers them again.
        repository.Reset();
        EXPECT_NE(repository.RequestCategory(QStringLiteral("1")), nullptr);
    }
}

TEST_F(RepositoriesTest, InTurnFollowsTheListAcrossSheetsSkippingOtherCategories) {
    AddTemplates({1, 2, 1, 1});
    TLayoutRepository repository;
    ReadLayouts(repository, R"(<Layouts Random="False"><Item Name="A" File="Layouts\t1.lay"/>
        <Item Name="B" File="Layouts\t2.lay"/><Item Name="C" File="Layouts\t3.lay"/>
        <Item Name="D" File="Layouts\t4.lay"/></Layouts>)");
    EXPECT_EQ(OneAPerSheet(repository, QStringLiteral("1"), 7).join(QString()), QStringLiteral("ACDACDA"));
    // The use counts do not matter in turn.
    EXPECT_EQ(repository.Get(0)->UseCount(), 3);
}

// Page number, month and category select the candidates; items whose file is not installed are never
// offered, and their missing template file is never read.
TEST_F(RepositoriesTest, CandidatesByPageNumberMonthAndCategory) {
    AddTemplates({1, 1, 2});
    AddTemplate(9300, QStringLiteral("pendiente"), {1}, 1, 7, false);
    TLayoutRepository repository;
    ReadLayouts(repository, R"(<Layouts Random="F">
        <Item Name="portada" File="Layouts\t1.lay" PageNumber="Cover"/>
        <Item Name="enero" File="Layouts\t2.lay" Month="1"/>
        <Item Name="enero2" File="Layouts\t3.lay" Month="1"/>
        <Item Name="libre" File="Layouts\t1.lay" Category=""/>
        <Item Name="doble" File="Layouts\t3.lay" Category="1,2"/>
        <Item Name="pendiente" File="Layouts\pendiente.lay"/></Layouts>)");
    const auto names = [&](const std::function<TLayoutRepositoryItem*()>& ARequest, int ATimes) {
        QStringList result;
        repository.Reset();
        for (int i = 0; i < ATimes; ++i) {
            TLayoutRepositoryItem* item = ARequest();
            result << (item != nullptr ? item->Name() : QStringLiteral("-"));
        }
        return result.join(QLatin1Char(' '));
    };
    EXPECT_EQ(names([&] { return repository.RequestPages(QStringLiteral("cover")); }, 2),
              QStringLiteral("portada portada"));
    EXPECT_EQ(names([&] { return repository.RequestPages(QString()); }, 1), QStringLiteral("-"));
    // The month's templates whose category matches: "enero2" is of category 2.
    EXPECT_EQ(names([&] { return repository.RequestMonth(QStringLiteral("1"), 1); }, 2),
              QStringLiteral("enero enero"));
    EXPECT_EQ(names([&] { return repository.RequestMonth(QString(), 1); }, 3),
              QStringLiteral("enero enero2 -"));
    EXPECT_EQ(names([&] { return repository.RequestMonth(QString(), 0); }, 1), QStringLiteral("-"));
    // "libre" takes its category from its page (1); "doble" keeps its own text.
    EXPECT_EQ(names([&] { return repository.RequestCategory(QStringLiteral("1")); }, 2),
              QStringLiteral("libre libre"));
    EXPECT_EQ(names([&] { return repository.RequestCategory(QStringLiteral("1,2")); }, 2),
              QStringLiteral("doble doble"));
    EXPECT_EQ(names([&] { return repository.RequestCategory(QString()); }, 3),
              QStringLiteral("libre doble -"));
    EXPECT_EQ(repository.Get(3)->Category(), QStringLiteral("1"));
    EXPECT_EQ(repository.Get(4)->Category(), QStringLiteral("1,2"));
    EXPECT_EQ(repository.Get(4)->ImageBoxCount(), 1);
    EXPECT_FALSE(repository.Get(5)->Readed());
}

TEST_F(RepositoriesTest, TemplateFromTheFileReplacesTheAttributes) {
    AddTemplate(9201, QStringLiteral("dos"), {3, 4, 3}, 4);
    TLayoutRepository repository;
    ReadLayouts(repository, R"(<Layouts><Item File="Layouts\dos.lay" ImageBoxCount="9"/></Layouts>)");
    TLayoutRepositoryItem* item = repository.Get(0);
    EXPECT_EQ(item->ImageBoxCount(), 4);
    EXPECT_EQ(item->Category(), QStringLiteral("3,4"));
    EXPECT_TRUE(item->OwnsLayout());
    // Read once: later uses answer the same template (a mark set on it stays).
    item->Layout()->SetAlphaColor(0x12345678);
    EXPECT_EQ(item->Layout()->AlphaColor(), 0x12345678u);
    EXPECT_EQ(item->Layout()->NumberOfPages(), 3);
}

TEST_F(RepositoriesTest, CatalogueLayoutUntilTheLanguageChangesItsFile) {
    AddTemplate(9401, QStringLiteral("ESN\\vacaciones"), {1}, 2);
    AddTemplate(9402, QStringLiteral("DEU\\vacaciones"), {1}, 3);
    Sql(
        QStringLiteral("INSERT INTO Layouts (ID, Name, FileResource, Width, Height, NumberOfPages) "
                       "VALUES (9410, 'vacaciones', 9401, 100, 100, 0)"));
    TLayout* entity = Find<TLayout>(9410);
    ASSERT_NE(entity, nullptr);
    TLayoutRepository repository;
    ReadLayouts(repository, R"(<Layouts><Item ID="9410" File="Layouts\ESN\vacaciones.lay"/></Layouts>)");
    TLayoutRepositoryItem* item = repository.Get(0);
    EXPECT_EQ(item->Layout(), entity);
    EXPECT_EQ(item->ImageBoxCount(), 2);
    item->FreeResources();
    EXPECT_EQ(item->Layout(), entity);  // the catalogue's is never freed here

    repository.SetLanguageID(0x0407);
    EXPECT_FALSE(item->Readed());
    TLayout* german = item->Layout();
    EXPECT_NE(german, entity);
    german->SetAlphaColor(0x12345678);
    EXPECT_EQ(item->Layout()->AlphaColor(), 0x12345678u);
    EXPECT_TRUE(item->OwnsLayout());
    EXPECT_EQ(item->ID(), 0);
    EXPECT_EQ(item->ImageBoxCount(), 3);
    // Back in Spanish the item keeps loading its own copy from the file.
    repository.SetLanguageID(0);
    EXPECT_FALSE(item->OwnsLayout());
    EXPECT_EQ(item->ImageBoxCount(), 2);
    EXPECT_TRUE(item->OwnsLayout());
}

// ---------------------------------------------------------------------------------------------------------
// Backgrounds, masks, covers

TEST_F(RepositoriesTest, BackgroundRateFollowsAverage) {
    const struct {
        const char* average;
        const char* pattern;  // x: a background, -: none
    } cases[] = {
        {"100", "xxxxxxxx"},
        {"50", "-x-x-x-x"},
        {"0", "--------"},
        {"75", "-xxx-xxx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.average);
        TBackgroundRepository repository;
        repository.Read(Parse(QStringLiteral(R"(<Backgrounds Average="%1" Random="N"><Item File="a.jpg"/>
            <Item File="b.jpg" Type="Brush"/></Backgrounds>)")
                                  .arg(QLatin1String(c.average))
                                  .toUtf8()
                                  .constData()));
        QString pattern;
        for (int i = 0; i < 8; ++i) {
            pattern += repository.GetRandom() != nullptr ? QLatin1Char('x') : QLatin1Char('-');
        }
        EXPECT_EQ(pattern, QString::fromUtf8(c.pattern));
        EXPECT_EQ(repository.RequestCount(), 8);
    }
}

TEST_F(RepositoriesTest, BackgroundChoiceAtRandomAndInTurn) {
    TBackgroundRepository repository;
    repository.Read(Parse(R"(<Backgrounds><Item File="a.jpg"/><Item File="b.xml" Type="Gradient"/>
        <Item File="c.xml" Type="Otro"/></Backgrounds>)"));
    EXPECT_EQ(repository.Get(0)->FileType, 0);
    EXPECT_EQ(repository.Get(1)->FileType, 4);
    EXPECT_EQ(repository.Get(2)->FileType, -1);
    // At random never the same twice in a row, over many seeds; every entry comes up.
    std::array<int, 3> uses{};
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        Random.SetSeed(seed);
        TBackgroundRepository random;
        random.Read(Parse(R"(<Backgrounds><Item File="a"/><Item File="b"/><Item File="c"/></Backgrounds>)"));
        random.SetRandomSource(&Random);
        TBackgroundRepositoryItem* last = nullptr;
        for (int i = 0; i < 20; ++i) {
            TBackgroundRepositoryItem* item = random.GetRandom();
            ASSERT_NE(item, nullptr);
            ASSERT_NE(item, last);
            ++uses[static_cast<size_t>(item->FileName.at(0).unicode() - u'a')];
            last = item;
        }
    }
    for (int count : uses) {
        EXPECT_GT(count, 500);  // 2000 draws, about 667 each
    }

    TBackgroundRepository inTurn;
    inTurn.Read(Parse(R"(<Backgrounds Random="false"><Item File="a"/><Item File="b"/><Item File="c"/>
        </Backgrounds>)"));
    QString order;
    for (int i = 0; i < 5; ++i) {
        order += inTurn.GetRandom()->FileName;
    }
    EXPECT_EQ(order, QStringLiteral("abcab"));
}

// At random a lone entry could never differ from the previous one; it is given again.
TEST_F(RepositoriesTest, LoneBackgroundAtRandomIsGivenAgain) {
    TBackgroundRepository repository;
    repository.Read(Parse(R"(<Backgrounds><Item File="solo.jpg"/></Backgrounds>)"));
    repository.SetRandomSource(&Random);
    for (int i = 0; i < 3; ++i) {
        TBackgroundRepositoryItem* item = repository.GetRandom();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->FileName, QStringLiteral("solo.jpg"));
    }
    TBackgroundRepository empty;
    empty.Read(Parse("<Backgrounds/>"));
    EXPECT_EQ(empty.GetRandom(), nullptr);
}

TEST_F(RepositoriesTest, MasksAndCovers) {
    TMaskRepository masks;
    masks.Read(Parse(R"(<Masks Average="30" Random="0"><Item File="m1.png"/><Item File="m2.png"/></Masks>)"));
    EXPECT_EQ(masks.Count(), 2);
    EXPECT_EQ(masks.Average(), 30);
    EXPECT_TRUE(masks.Random());  // "0" is no letter that decides
    EXPECT_EQ(masks.Get(1)->FileName, QStringLiteral("m2.png"));

    AddTemplate(9501, QStringLiteral("tapa1"), {0}, 1);
    AddTemplate(9502, QStringLiteral("tapa2"), {0}, 2);
    TCoverRepository covers;
    covers.Read(
        Parse(R"(<Covers><Item File="Layouts\tapa1.lay"/><Item File="layouts\TAPA2.lay"/></Covers>)"));
    ASSERT_EQ(covers.Count(), 2);
    TCoverRepositoryItem* second = covers.Locate(Find<TFileResource>(9502));
    ASSERT_EQ(second, covers.Get(1));
    EXPECT_EQ(covers.Locate(nullptr), nullptr);
    EXPECT_EQ(second->Layout()->Layers().Count(), 2);
    EXPECT_TRUE(second->Loaded());
    second->FreeResources();
    EXPECT_FALSE(second->Loaded());
    EXPECT_EQ(second->Layout()->Layers().Count(), 2);
    EXPECT_THROW(covers.Read(Parse(R"(<Covers><Item File="Layouts\no.lay"/></Covers>)")), EAssertionFailed);
}

}  // namespace
}  // namespace brv
