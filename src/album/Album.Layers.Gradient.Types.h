// The stops of a linear gradient: TGradientColorItem, one stop (a position in per cent of the gradient's
// length and a colour), and TGradientColorList, the stops kept in ascending position, each position at most
// once. The gradient box owns one list and repaints on every change; the background dialog and the layout
// motors read gradients from XML files through LoadFromFile.
//
// Gradient files: every element named "Item" below the root, at any depth, in document order, is a stop
// with the attributes "Position" (integer, 0 when missing) and "Color" (an alpha colour text, see
// ReadAlphaColor; $FF000000 when missing or empty). The root's child "Direction" is read by the callers.
// Threads: one thread at a time.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "rtl/UIConsts.h"

namespace brv {

class TGradientColorList;

class TGradientColorItem {
public:
    explicit TGradientColorItem(TGradientColorList* AOwner) : FOwner(AOwner) {}

    TGradientColorList* Owner() const { return FOwner; }
    // Not range-checked; 0 is the start, 100 the end.
    int Position() const { return FPosition; }
    void SetPosition(int AValue);
    // Only red, green and blue are drawn.
    TAlphaColor AlphaColor() const { return FAlphaColor; }
    void SetAlphaColor(TAlphaColor AValue);

private:
    TGradientColorList* FOwner;
    int FPosition = 0;
    TAlphaColor FAlphaColor = 0;
};

class TGradientColorList {
public:
    // AOwnerInvalidate is how the owner hears of a change: the gradient box passes its Invalidate(True).
    explicit TGradientColorList(std::function<void()> AOwnerInvalidate = {})
        : FOwnerInvalidate(std::move(AOwnerInvalidate)) {}
    TGradientColorList(const TGradientColorList&) = delete;
    TGradientColorList& operator=(const TGradientColorList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TGradientColorItem* Get(int AIndex) const { return FItems.at(static_cast<size_t>(AIndex)).get(); }
    int GetPosition(int AIndex) const { return Get(AIndex)->Position(); }
    TAlphaColor GetAlphaColor(int AIndex) const { return Get(AIndex)->AlphaColor(); }

    // A stop at APosition: an existing one takes the colour, otherwise a new one goes before the first stop
    // with a larger position (or at the end). Returns its index.
    int Add(int APosition, TAlphaColor AValue);
    // The stops of AValue, in their order. Assigning a list to itself changes nothing.
    void Assign(const TGradientColorList& AValue);
    void Clear();
    // Replaces the stops by those of the gradient file. A file that cannot be read or parsed raises and
    // leaves the list as it was; a colour or position that cannot be read raises after the stops before it
    // have been added.
    void LoadFromFile(const QString& AFileName);
    // Tells the owner.
    void Invalidate();

private:
    std::function<void()> FOwnerInvalidate;
    std::vector<std::unique_ptr<TGradientColorItem>> FItems;
};

}  // namespace brv
