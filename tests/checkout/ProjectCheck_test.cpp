// The project check before an order: the levels and lines the problems of a project give, the dialog's
// buttons and their results (1, 2 and 12), a click on a problem line, and the print-width checks of print
// products.
// labels: precheck
#include "CheckoutFixture.h"
#include "album/Album.Layers.h"
#include "album/Album.Pages.h"
#include "album/Album.Sheets.h"
#include "album/Album.Storage.h"
#include "album/Album.h"
#include "album/Errors.h"
#include "checkout/Summary.h"
#include "catalog/Products.h"
#include "core/StringResources.h"
#include "rtl/Format.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brv {
namespace {

// A layer whose check reports the problem it is told to.
class TProblemLayer : public TLayer {
public:
    int Problem = 0;
    int Level = 1;
};

constexpr int cidProblemLayer = 124;

const bool registered = [] {
    TAlbumLayerKind kind = AlbumLayerKind<TProblemLayer>(cidProblemLayer);
    kind.Check = [](TCustomAlbumStorage&, TLayer& ALayer, TSheet&, bool, TErrorList& AErrors) {
        auto& layer = static_cast<TProblemLayer&>(ALayer);
        if (layer.Problem != 0) {
            AErrors.Add(std::make_unique<TErrorItem>(1, layer.Problem, layer.Level, QString(), &ALayer));
        }
    };
    RegisterAlbumLayerKind(kind);
    return true;
}();

struct TProblem {
    int ID;
    int Level;
    bool Background = false;
};

class ProjectCheck : public TCheckoutTest {
protected:
    ProjectCheck() {
        Sql(QStringLiteral("INSERT INTO Products (ID, Name, HORZSIZE, VERTSIZE, Flags) VALUES"
                           " (960, 'Libro', 300, 300, 0), (961, 'Copias', 110, 89, 64)"));
    }

    // A project of product AProduct: one sheet of two pages per problem (pages 1-2, 3-4 ...), each with a
    // layer that reports it.
    void Make(int AProduct, const std::vector<TProblem>& AProblems) {
        Store.reset();
        Store = std::make_unique<TCustomAlbumStorage>(
            QDir(UserDataFolder).filePath(QStringLiteral("check%1.Qrv").arg(++FCount)));
        TAlbum* album = Store->Album();
        album->SetID(AProduct);
        album->SetPixelsPerInch(300);
        album->SetHORZSIZE(110);
        int number = 0;
        for (const TProblem& problem : AProblems) {
            TSheet* sheet = TAlbumObject::Create<TSheet>(Store.get());
            album->Sheets()->Add(sheet);
            sheet->SetWidth(1000);
            sheet->SetHeight(500);
            for (int p = 0; p < 2; ++p) {
                TPage* page = TAlbumObject::Create<TPage>(Store.get());
                sheet->Pages()->Add(page);
                page->SetNumber(++number);
            }
            auto* layer = TAlbumObject::Create<TProblemLayer>(Store.get());
            layer->SetFlags(problem.Background ? 61 | lyBackground : 61);
            layer->SetBoundRect(TRect(0, 0, 10, 10));
            layer->Problem = problem.ID;
            layer->Level = problem.Level;
            sheet->Layers()->Add(layer);
        }
        album->StoreNumberOfPages(number);
    }
    // The lines of the check as "picture|text".
    static QStringList Lines(const TProjectCheck& ACheck) {
        QStringList lines;
        for (const TProjectCheck::TLine& line : ACheck.Lines()) {
            lines << line.Picture + QLatin1Char('|') + line.Text;
        }
        return lines;
    }
    static QString Line(const char* APicture, int AText) {
        return QLatin1String(APicture) + QLatin1Char('|') + GetResourceString(AText);
    }
    // A line naming the pages of a sheet, as the product writes them.
    QString Line(const char* APicture, int AText, std::vector<int> APages) {
        return QLatin1String(APicture) + QLatin1Char('|') +
               Format(GetResourceString(AText), {Find<TProduct>(960)->GetPageNumbersStr(APages, false)});
    }

    std::unique_ptr<TCustomAlbumStorage> Store;
    int FCount = 0;
};

TEST_F(ProjectCheck, TheLevelsAndLinesFollowTheProblems) {
    const struct {
        const char* Name;
        std::vector<TProblem> Problems;
        int Level;
        bool Shown;                 // the customer sees the check before the order
        std::array<int, 4> Counts;  // no image, poor, medium, trim
        QStringList Lines;
    } cases[] = {
        // Shown for its empty boxes, the check names their pages.
        {"empty boxes and low resolution",
         {{1, 1}, {1, 1}, {3, 1}, {2, 1}},
         0,
         true,
         {2, 1, 0, 0},
         {Line("5", 15429, {1, 2}), Line("5", 15429, {3, 4})}},
        {"low resolution", {{3, 1}, {2, 1}}, 0, false, {0, 1, 0, 0}, {}},
        {"trim as a notice", {{5, 1}, {4, 1}}, 0, false, {0, 0, 1, 1}, {}},
        {"a warning", {{8, 2}}, 1, false, {0, 0, 0, 0}, {}},
        {"trim as an error",
         {{5, 3}, {5, 3, true}},
         2,
         true,
         {0, 0, 0, 2},
         {Line("6", 15426, {1, 2}), Line("6", 15425, {3, 4})}},
        {"empty back text and an overflowing text",
         {{6, 1}, {7, 4}},
         3,
         true,
         {0, 0, 0, 0},
         {Line("5", 5786), Line("6", 15620, {3, 4})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(960, c.Problems);
        TProjectCheck check;
        check.Run(Store.get());
        EXPECT_EQ(check.GetErrorLevel(), c.Level);
        EXPECT_EQ(check.MustShow(), c.Shown);
        EXPECT_EQ((std::array<int, 4>{check.KindCount(1), check.KindCount(3), check.KindCount(4),
                                      check.KindCount(5)}),
                  c.Counts);
        EXPECT_EQ(Lines(check), c.Lines);
        // Running it again rebuilds everything.
        check.Run(Store.get());
        EXPECT_EQ(Lines(check), c.Lines);
        EXPECT_FALSE(Store->Preview());
    }
}

TEST_F(ProjectCheck, TheButtonsCloseWithTheirResults) {
    // One fatal error: Next explains and goes back to the project; Save is disabled though the project is
    // modified.
    Make(960, {{7, 4}, {5, 3}});
    {
        TSummaryDlg dialog;
        dialog.SetStorage(Store.get());
        ASSERT_TRUE(Store->SaveToFileNeeded());
        EXPECT_FALSE(dialog.SaveAsBtn()->isEnabled());
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.result(), mrCancel);
        EXPECT_EQ(ShownTexts(), QStringList{GetResourceString(15617)});
    }
    // Errors only: the question names their number; No goes on (1), Yes stays.
    const struct {
        std::vector<TProblem> Problems;
        QString Question;
    } errors[] = {{{{5, 3}}, GetResourceString(15427)},
                  {{{5, 3}, {5, 3}}, Format(GetResourceString(15428), {2})}};
    for (const auto& c : errors) {
        Make(960, c.Problems);
        TSummaryDlg dialog;
        dialog.SetStorage(Store.get());
        EXPECT_EQ(dialog.GetErrorLevel(), 2);
        EXPECT_TRUE(dialog.SaveAsBtn()->isEnabled());
        Shown.clear();
        Answers = {mrYes, mrNo};
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.result(), 0);
        dialog.OKBtnClick();
        EXPECT_EQ(dialog.result(), mrOk);
        EXPECT_EQ(ShownTexts(), (QStringList{c.Question, c.Question}));
    }
    TSummaryDlg save;
    save.SetStorage(Store.get());
    save.SaveAsBtn()->click();
    EXPECT_EQ(save.result(), mrSaveAs);
    TSummaryDlg back;
    back.SetStorage(Store.get());
    back.CancelBtn()->click();
    EXPECT_EQ(back.result(), mrCancel);
    EXPECT_EQ(back.Layer(), nullptr);
}

// Each counter's text agrees with its number: "1 Marco de foto vacío", "2 Marcos de foto vacíos".
TEST_F(ProjectCheck, TheCountersTextsAgreeWithTheirNumbers) {
    Make(960, {{1, 1}, {3, 1}, {3, 1}, {5, 1}});
    TSummaryDlg dialog;
    dialog.SetStorage(Store.get());
    const struct {
        int Kind;
        const char* Label;
        const char* Count;
        const char* Text;
    } cases[] = {{1, "NoImageLbl", "1", "Marco de foto vacío"},
                 {3, "PoorQualityLbl", "2", "Fotos de calidad insuficiente"},
                 {4, "MediumQualityLbl", "0", "Fotos de calidad mejorable"},
                 {5, "TrimLbl", "1", "Foto que no cubre su marco"}};
    for (const auto& c : cases) {
        EXPECT_EQ(dialog.CountLabel(c.Kind)->text(), QLatin1String(c.Count)) << c.Kind;
        EXPECT_EQ(dialog.findChild<QLabel*>(QLatin1String(c.Label))->text(), QString::fromUtf8(c.Text))
            << c.Kind;
    }
}

TEST_F(ProjectCheck, AClickOnAProblemLineRemembersItsLayer) {
    Make(961, {{5, 3}});
    // The sheet, 127 mm wide, is also too wide for paper of 110 mm: that notice line carries no layer.
    Store->Album()->Sheets()->Get(0)->SetWidth(1500);
    TSummaryDlg dialog;
    dialog.SetStorage(Store.get());
    ASSERT_EQ(dialog.Memo()->count(), 2);
    dialog.MemoClick(1);
    EXPECT_EQ(dialog.result(), 0);
    dialog.MemoClick(0);
    EXPECT_EQ(dialog.result(), mrCancel);
    TLayer* layer = Store->Album()->Sheets()->Get(0)->Layers()->Get(0);
    EXPECT_EQ(dialog.Layer(), layer);
}

TEST_F(ProjectCheck, PrintSheetsAreMeasuredAgainstThePaper) {
    // Widths in pixels at 300 per inch: 1205 is 102 mm, 1795 is 152 mm, 1500 is 127 mm.
    EXPECT_EQ(TProjectCheck::PrintWidthMM(1205, 1795, 0, 300), 102);
    EXPECT_EQ(TProjectCheck::PrintWidthMM(1205, 1795, 90, 300), 152);
    EXPECT_EQ(TProjectCheck::PrintWidthMM(1205, 1795, 270, 300), 152);
    const struct {
        const char* Name;
        std::vector<std::pair<int, int>> Sheets;  // width, rotation
        int HORZSIZE;
        QStringList Lines;
    } cases[] = {
        {"two widths", {{1205, 0}, {1795, 90}}, 200, {Line("5", 16512)}},
        {"127 on 110 is too wide", {{1500, 0}}, 110, {QStringLiteral("5|") + Format(GetResourceString(16513), {1})}},
        {"127 on 111 is not", {{1500, 0}}, 111, {}},
        {"a turned sheet by its height", {{1205, 90}, {1205, 270}}, 200, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Make(961, std::vector<TProblem>(c.Sheets.size(), TProblem{0, 1}));
        Store->Album()->SetHORZSIZE(c.HORZSIZE);
        for (size_t i = 0; i < c.Sheets.size(); ++i) {
            TSheet* sheet = Store->Album()->Sheets()->Get(static_cast<int>(i));
            sheet->SetWidth(c.Sheets[i].first);
            sheet->SetHeight(c.Sheets[i].second == 0 ? 1795 : 1500);
            sheet->SetRotation(c.Sheets[i].second);
        }
        TProjectCheck check;
        check.Run(Store.get());
        EXPECT_EQ(Lines(check), c.Lines);
        EXPECT_EQ(check.GetErrorLevel(), 0);
    }
}

}  // namespace
}  // namespace brv
