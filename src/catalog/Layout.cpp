/*
 * Moves a layout between its catalogue row and memory, fetches its boxes from the template file on
 * demand, and copies or turns it. Read takes sizes, pages and categories from the row and sets
 * FNeedsLoading; the first Layers call then goes through Load to LoadFromFile, which replaces the
 * pages and boxes with the file's. FLoading blocks a load while it is set, and the recursive
 * FLoadLock covers the check and the load together. Write stores page data in the little-endian
 * form that Read expects.
 */
#include "catalog/Layout.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "catalog/Layout.Storage.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "rtl/Math.h"

namespace brv {

namespace {

void SetColumn(TDataSet& ADataSet, const char* AName, const QVariant& AValue) {
    ADataSet.FieldByName(QString::fromLatin1(AName)).SetValue(AValue);
}

}  // namespace

TLayout::TLayout() = default;
TLayout::~TLayout() = default;

void TLayout::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FLoading = true;
    FFileResource.SetID(IntegerOf(ADataSet, "FileResource"));
    FThumbnail.SetID(IntegerOf(ADataSet, "Thumbnail"));
    FWidth = IntegerOf(ADataSet, "Width");
    FHeight = IntegerOf(ADataSet, "Height");
    FPixelsPerInch = IntegerOf(ADataSet, "PixelsPerInch");
    FAlphaColor = CatalogueColorToAlphaColor(ADataSet.FieldByName(QStringLiteral("Color")).AsLargeInt());
    FTransparent = ADataSet.FieldByName(QStringLiteral("Transparent")).AsBoolean();
    FAutoRotate = ADataSet.FieldByName(QStringLiteral("AutoRotate")).AsBoolean();
    FRotation = IntegerOf(ADataSet, "Rotation");
    FNumberOfPages = IntegerOf(ADataSet, "NumberOfPages");
    FNumberOfLayers = IntegerOf(ADataSet, "NumberOfLayers");
    const QByteArray pages = ADataSet.FieldByName(QStringLiteral("Pages")).AsBytes();
    const QByteArray categories = ADataSet.FieldByName(QStringLiteral("Categories")).AsBytes();
    // Each page takes 16 bytes of rectangle and 4 bytes of category, so 2 pages need 32 and 8
    // bytes. The loop below indexes both blobs by this count without further checks.
    AssertInput(pages.size() / 16 == FNumberOfPages && categories.size() / 4 == FNumberOfPages,
           QStringLiteral("Layout %1: the page blobs do not hold %2 pages").arg(FID).arg(FNumberOfPages));
    FPages.clear();
    FCategories.clear();
    for (int i = 0; i < FNumberOfPages; ++i) {
        const char* p = pages.constData() + i * 16;
        FPages.push_back({qFromLittleEndian<int32_t>(p), qFromLittleEndian<int32_t>(p + 4),
                          qFromLittleEndian<int32_t>(p + 8), qFromLittleEndian<int32_t>(p + 12)});
        FCategories.push_back(qFromLittleEndian<int32_t>(categories.constData() + i * 4));
    }
    FLoading = false;
    FNeedsLoading = true;
}

void TLayout::Write(TDataSet& ADataSet) {
    SetColumn(ADataSet, "Name", FName);
    SetColumn(ADataSet, "FileResource", NullIf(FFileResource.ID(), 0));
    SetColumn(ADataSet, "Thumbnail", NullIf(FThumbnail.ID(), 0));
    SetColumn(ADataSet, "Width", FWidth);
    SetColumn(ADataSet, "Height", FHeight);
    SetColumn(ADataSet, "PixelsPerInch", FPixelsPerInch);
    SetColumn(ADataSet, "Color", int(AlphaColorRGBToColor(FAlphaColor)));
    SetColumn(ADataSet, "Transparent", FTransparent ? 1 : 0);
    SetColumn(ADataSet, "Rotation", FRotation);
    SetColumn(ADataSet, "AutoRotate", FAutoRotate ? 1 : 0);
    const int pageCount = NumberOfPages();
    SetColumn(ADataSet, "NumberOfPages", pageCount);
    SetColumn(ADataSet, "NumberOfLayers", NumberOfLayers());
    QByteArray pages;
    QByteArray categories;
    // Bounded by both lists, since the stored page count may differ from their sizes, and the
    // lists from each other after a file load.
    const int count = std::min<int>(pageCount, int(std::min(FPages.size(), FCategories.size())));
    for (int i = 0; i < count; ++i) {
        const TRect& r = FPages[size_t(i)];
        for (int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) {
            const int32_t le = qToLittleEndian(v);
            pages.append(reinterpret_cast<const char*>(&le), 4);
        }
        const int32_t category = qToLittleEndian(int32_t(FCategories[size_t(i)]));
        categories.append(reinterpret_cast<const char*>(&category), 4);
    }
    SetColumn(ADataSet, "Pages", pages);
    SetColumn(ADataSet, "Categories", categories);
}

void TLayout::Assign(const ICustomEntity* AObject) {
    TNamedEntity::Assign(AObject);
    if (const auto* layout = dynamic_cast<const TLayout*>(AObject)) {
        // The cast is needed because copying may load the source's boxes, which changes the
        // source.
        AssignLayout(const_cast<TLayout&>(*layout));
    }
}

QString TLayout::FileName() {
    TFileResource* resource = FFileResource.Value();
    return resource != nullptr ? resource->FileName() : QString();
}

int TLayout::NumberOfPages() {
    // Zero counts as not yet known. Once a count is kept, pages added later do not change it.
    if (FNumberOfPages == 0) {
        FNumberOfPages = int(FPages.size());
    }
    return FNumberOfPages;
}

int TLayout::NumberOfLayers() {
    if (FNumberOfLayers == 0) {
        FNumberOfLayers = FLayers.Count();
    }
    return FNumberOfLayers;
}

TLLayerList& TLayout::Layers() {
    Load();
    return FLayers;
}

void TLayout::Load() {
    // The flag is tested under the lock, so a second thread waits for the first load and then
    // finds nothing to do. LoadFromFile takes the same lock again, which needs a recursive mutex.
    std::lock_guard lock(FLoadLock);
    if (FNeedsLoading) {
        LoadFromFile(FileName());
    }
}

void TLayout::LoadFromFile(const QString& AFileName) {
    std::lock_guard lock(FLoadLock);
    // A load that raised leaves FLoading set, so later calls return here until Read, AssignLayout
    // or SetLoading resets it.
    if (FLoading) {
        return;
    }
    FLoading = true;
    // The reader fills a separate layout, so an error part way leaves this one's pages and boxes
    // untouched. After the swap the old ones are freed with it.
    TLayout file;
    TLayoutReader reader;
    reader.SetLayout(&file);
    reader.LoadFromFile(AFileName);
    // The pages and boxes are the file's; sizes, categories and the rest stay the catalogue row's.
    std::swap(FPages, file.FPages);
    FLayers.Swap(file.FLayers);
    FNeedsLoading = false;
    FLoading = false;
}

void TLayout::AssignLayout(TLayout& ASource) {
    if (&ASource == this) {
        return;
    }
    FThumbnail = ASource.FThumbnail;
    FFileResource = ASource.FFileResource;
    FWidth = ASource.FWidth;
    FHeight = ASource.FHeight;
    FPixelsPerInch = ASource.FPixelsPerInch;
    FAlphaColor = ASource.FAlphaColor;
    FTransparent = ASource.FTransparent;
    FRotation = ASource.FRotation;
    FAutoRotate = ASource.FAutoRotate;
    FNumberOfPages = ASource.FNumberOfPages;
    FNumberOfLayers = ASource.FNumberOfLayers;
    FPages.clear();
    FCategories.clear();
    FLayers.Clear();
    for (size_t i = 0; i < ASource.FPages.size(); ++i) {
        FPages.push_back(ASource.FPages[i]);
        // A template file can bring more pages than the row has categories; the missing ones
        // become 0.
        FCategories.push_back(i < ASource.FCategories.size() ? ASource.FCategories[i] : 0);
    }
    // With a file the source's boxes are not copied, so changes made to them only in memory do not
    // pass to this layout.
    if (FFileResource.ID() != 0) {
        FNeedsLoading = true;
        FLoading = false;
        return;
    }
    for (const auto& layer : ASource.Layers()) {
        std::unique_ptr<TLLayer> copy = layer->Create();
        copy->Assign(*layer);
        FLayers.Add(std::move(copy));
    }
    FNeedsLoading = false;
    FLoading = false;
}

// Sizes, stored counts and loading flags stay with their own layout. Both should have their boxes
// loaded first: one still marked for loading replaces the pages and boxes it received at its next
// Layers call.
void TLayout::SwitchTo(TLayout& ALayout) {
    std::swap(FPages, ALayout.FPages);
    std::swap(FCategories, ALayout.FCategories);
    FLayers.Swap(ALayout.FLayers);
}

void TLayout::Rotate(int ARotation) {
    // Brings the angle into 0..359: 450 becomes 90 and -90 becomes 270. Whole turns end below,
    // before the file is read.
    const int angle = NormaliseAngle(ARotation);
    if (angle == 0) {
        return;
    }
    Assert(angle % 90 == 0, QStringLiteral("Layout rotation %1 is not a multiple of 90").arg(ARotation));
    // Pages and boxes must turn together: a copy whose boxes are still in the file would otherwise load
    // them unturned later.
    Load();
    const double a = DegToRadF(angle);
    const double c = std::cos(a);
    const double s = std::sin(a);
    auto turn = [&](double x, double y) { return std::pair{x * c - y * s, x * s + y * c}; };
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The corner at the origin turns onto itself and is covered by the zero starting values. For
    // 300 x 200 turned by 90 the others land at (0, 300), (-200, 0) and (-200, 300), so minX is
    // -200 and the new size is 200 x 300.
    for (auto [x, y] : {turn(FWidth, 0), turn(0, FHeight), turn(FWidth, FHeight)}) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    // Two opposite corners are enough for right angles; min and max put the sides back in order,
    // and subtracting minX and minY moves the result to the origin. In the 300 x 200 example (10,
    // 20, 110, 70) becomes (130, 10, 180, 110).
    auto map = [&](const TRect& ARect) {
        auto [x1, y1] = turn(ARect.Left, ARect.Top);
        auto [x2, y2] = turn(ARect.Right, ARect.Bottom);
        return TRect(int(Round(std::min(x1, x2) - minX)), int(Round(std::min(y1, y2) - minY)),
                     int(Round(std::max(x1, x2) - minX)), int(Round(std::max(y1, y2) - minY)));
    };
    FWidth = int(Round(maxX - minX));
    FHeight = int(Round(maxY - minY));
    // The turns add up unreduced; a sum past the integer range (only a damaged file's rotation gets there)
    // is reduced to the same angle in 0..359.
    const int64_t rotation = int64_t(FRotation) + angle;
    FRotation =
        rotation >= INT_MIN && rotation <= INT_MAX ? int(rotation) : NormaliseAngle(int(rotation % 360));
    for (const auto& layer : FLayers) {
        layer->SetBoundRect(map(layer->BoundRect()));
        layer->SetRotation(layer->Rotation() + angle);
    }
    for (TRect& page : FPages) {
        page = map(page);
    }
}

QString TLayout::GetCategories() const {
    std::vector<int> seen;
    QStringList parts;
    for (int category : FCategories) {
        if (std::find(seen.begin(), seen.end(), category) == seen.end()) {
            seen.push_back(category);
            parts << QString::number(category);
        }
    }
    return parts.join(QLatin1Char(','));
}

void RegisterLayoutEntity() {
    // CatalogueManager starts as nullptr, so the manager must be created before this runs.
    CatalogueManager->RegisterClass<TLayout>(14, QStringLiteral("Layouts"));
}

}  // namespace brv
