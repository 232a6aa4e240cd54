// The layout template entity (class id 14, table "Layouts"): a template's size, resolution, colour,
// orientation rules, page rectangles with their categories, and its boxes, which are read from the
// template file the first time they are asked for. The same class serves as a free-standing template that
// the template reader, the layout assistants and the editor build.
// A layout read from the catalogue belongs to the catalogue manager; others belong to their creator. The
// first loading of the boxes runs under the layout's own lock, so two threads never load them at once.
#pragma once

#include <mutex>
#include <vector>

#include "catalog/Entities.h"
#include "catalog/Layout.Layers.h"

namespace brv {

class TLayout : public TNamedEntity, public IEntityThumbnail, public IEntityFileResource {
public:
    TLayout();
    ~TLayout() override;

    void Read(TDataSet& ADataSet) override;
    void Write(TDataSet& ADataSet) override;
    // The named entity's part, then AssignLayout when the object is a layout.
    void Assign(const ICustomEntity* AObject) override;

    TFileResource* GetThumbnail() override { return FThumbnail.Value(); }
    TFileResource* GetFileResource() override { return FFileResource.Value(); }
    int ThumbnailID() const { return FThumbnail.ID(); }
    void SetThumbnailID(int AValue) { FThumbnail.SetID(AValue); }
    int FileResourceID() const { return FFileResource.ID(); }
    void SetFileResourceID(int AValue) { FFileResource.SetID(AValue); }
    // The full path of the template file; empty without one.
    QString FileName();

    int Width() const { return FWidth; }
    void SetWidth(int AValue) { FWidth = AValue; }
    int Height() const { return FHeight; }
    void SetHeight(int AValue) { FHeight = AValue; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int AValue) { FPixelsPerInch = AValue; }
    TAlphaColor AlphaColor() const { return FAlphaColor; }
    void SetAlphaColor(TAlphaColor AValue) { FAlphaColor = AValue; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool AValue) { FTransparent = AValue; }
    // Degrees; the template's orientation.
    int Rotation() const { return FRotation; }
    void SetRotation(int AValue) { FRotation = AValue; }
    bool AutoRotate() const { return FAutoRotate; }
    void SetAutoRotate(bool AValue) { FAutoRotate = AValue; }
    // The stored count; when 0, the number of page rectangles, which is then kept.
    int NumberOfPages();
    // The stored count; when 0, the number of boxes held (the file is not read), which is then kept.
    int NumberOfLayers();
    // Page rectangles in template pixels, and one category per page.
    std::vector<TRect>& Pages() { return FPages; }
    std::vector<int>& Categories() { return FCategories; }
    // The boxes, loaded from the template file first when needed.
    TLLayerList& Layers();
    bool Loading() const { return FLoading; }
    void SetLoading(bool AValue) { FLoading = AValue; }

    // Reads the template file when the boxes are still in it.
    void Load();
    // Takes the pages and boxes of the template file; sizes and categories keep their values. A failure
    // passes on and leaves the layout without new boxes, marked so that the file is not read again.
    void LoadFromFile(const QString& AFileName);
    // Copies another layout: references, sizes, flags, pages and categories; the boxes come from the
    // template file on first use when there is one, otherwise they are copied now.
    void AssignLayout(TLayout& ASource);
    // Exchanges pages, categories and boxes with another layout.
    void SwitchTo(TLayout& ALayout);
    // Turns the template clockwise by a multiple of 90 degrees (an assertion fails otherwise): its size,
    // pages and boxes. The boxes are loaded first, so pages and boxes turn together.
    void Rotate(int ARotation);
    // The distinct page categories in order of first appearance, "5,3".
    QString GetCategories() const;

private:
    TProxy<TFileResource> FThumbnail;
    TProxy<TFileResource> FFileResource;
    int FWidth = 100;
    int FHeight = 100;
    int FPixelsPerInch = 254;
    TAlphaColor FAlphaColor = 0xFFFFFFFF;
    bool FTransparent = true;
    int FRotation = 0;
    bool FAutoRotate = true;
    int FNumberOfPages = 0;
    int FNumberOfLayers = 0;
    std::vector<TRect> FPages;
    std::vector<int> FCategories;
    TLLayerList FLayers;
    bool FNeedsLoading = false;
    bool FLoading = false;
    std::recursive_mutex FLoadLock;
};

// Registers TLayout with the catalogue manager: class id 14, table "Layouts".
void RegisterLayoutEntity();

}  // namespace brv
