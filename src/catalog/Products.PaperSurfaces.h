// Papers, surface finishes and the pairs of both that products offer.
#pragma once

#include "catalog/Entities.h"

namespace brv {

class TProductPaper : public TNamedEntity {};
class TProductSurface : public TNamedEntity {};

class TProductPaperSurface : public TNamedEntity {
public:
    void Read(TDataSet& ADataSet) override;
    // Looked up once; nullptr for an ID without a row.
    TProductPaper* Paper() { return FPaper.Value(); }
    TProductSurface* Surface() { return FSurface.Value(); }

private:
    TProxy<TProductPaper> FPaper;
    TProxy<TProductSurface> FSurface;
};

}  // namespace brv
