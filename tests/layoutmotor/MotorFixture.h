// A layout motor test: the catalogue with its file resources (the shipped catalogue as working copy, the
// installer on it), layout template files written into the install folder, and style documents parsed from
// text.
#pragma once

#include "catalog/EntityFixture.h"
#include "catalog/Installer.h"
#include "catalog/Layout.Storage.h"
#include "catalog/Layout.h"
#include "catalog/maindefs.FileResources.h"

#include <QDir>

#include <pugixml.hpp>

#include <vector>

namespace brv::motortest {

// A style document parsed from text.
class TStyleDocument {
protected:
    // Parses AText; the test fails when it is not well formed.
    pugi::xml_node Parse(const char* AText) {
        const pugi::xml_parse_result result = FDocument.load_string(AText);
        EXPECT_TRUE(result) << result.description();
        return FDocument.document_element();
    }

private:
    pugi::xml_document FDocument;
};

class TMotorTest : public TEntityTest, protected TStyleDocument {
protected:
    TMotorTest() {
        DebugLevel = 100;
        CreateResourceInstaller();
    }
    ~TMotorTest() override { FreeResourceInstaller(); }

    // A layout template "Layouts\<AName>.lay" with one page per category (100 x 100 side by side) and
    // AFrames photo frames, and its catalogue file row (ACommit 0: shipped with the program, so always
    // installed). Without AWithFile only the row exists. ABoxes, when given, are the photo frames instead
    // (in template pixels).
    void AddTemplate(int AID, const QString& AName, const std::vector<int>& ACategories, int AFrames = 1,
                     int ACommit = 0, bool AWithFile = true, const std::vector<TRect>& ABoxes = {}) {
        if (AWithFile) {
            TLayout file;
            file.SetWidth(100 * static_cast<int>(ACategories.size()));
            file.SetHeight(100);
            int left = 0;
            for (int category : ACategories) {
                file.Pages().push_back({left, 0, left + 100, 100});
                file.Categories().push_back(category);
                left += 100;
            }
            std::vector<TRect> boxes = ABoxes;
            for (int i = 0; ABoxes.empty() && i < AFrames; ++i) {
                boxes.push_back({10 * i, 10, 10 * i + 20, 40});
            }
            for (const TRect& rect : boxes) {
                auto box = std::make_unique<TLFrameBox>();
                box->SetBoundRect(rect);
                file.Layers().Add(std::move(box));
            }
            const QString path = InstallFolder + QStringLiteral("/Layouts/") +
                                 QString(AName).replace(u'\\', u'/') + QStringLiteral(".lay");
            QDir().mkpath(QFileInfo(path).path());
            TLayoutWriter().SaveToFile(path, file);
        }
        Sql(QStringLiteral(
                "INSERT INTO FileResources (ID, Name, FileSize, ContentFileCommit) VALUES (?, ?, 1, ?)"),
            {AID, LayoutName(AName), ACommit});
    }
    static QString LayoutName(const QString& AName) {
        return QStringLiteral("Layouts\\") + AName + QStringLiteral(".lay");
    }
};

}  // namespace brv::motortest
