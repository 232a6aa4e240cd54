/*
 * Loads design styles from catalogue rows and narrows a product's list to the styles linked to it.
 * The constructor sets how comma lists split, and Read relies on that for Category and Pages. The
 * lookups walk the loaded list in its order and give nullptr when nothing fits.
 */
#include "catalog/Products.Styles.h"

#include "catalog/Products.h"

namespace brv {

namespace {

float FloatOf(TDataSet& ADataSet, const char* AName) {
    return static_cast<float>(ADataSet.FieldByName(QLatin1String(AName)).AsFloat());
}

}  // namespace

TProductStyle::TProductStyle() {
    // Strict splitting breaks the text at commas alone, so "a b,c" gives "a b" and "c". It has to
    // be set before Read assigns the delimited texts.
    for (TStringList* list : {&FCategory, &FPages}) {
        list->SetStrictDelimiter(true);
        list->SetDelimiter(u',');
    }
}

void TProductStyle::Read(TDataSet& ADataSet) {
    TNamedEntity::Read(ADataSet);
    FCategory.Clear();
    FPages.Clear();
    FFileResource.SetID(IntegerOf(ADataSet, "FileResource"));
    FRatio = FloatOf(ADataSet, "Ratio");
    FRatioMin = FloatOf(ADataSet, "RatioMin");
    FRatioMax = FloatOf(ADataSet, "RatioMax");
    FRatioPer = FloatOf(ADataSet, "RatioPer");
    FNumberOfPages = IntegerOf(ADataSet, "NumberOfPages");
    FNumberOfFrames = IntegerOf(ADataSet, "NumberOfFrames");
    FNumberOfFramesH = IntegerOf(ADataSet, "NumberOfFramesH");
    FNumberOfFramesV = IntegerOf(ADataSet, "NumberOfFramesV");
    FFixNumberOfPages = IntegerOf(ADataSet, "FixNumberOfPages");
    FFixNumberOfFrames = IntegerOf(ADataSet, "FixNumberOfFrames");
    FCategory.SetDelimitedText(TextOf(ADataSet, "Category"));
    FPages.SetDelimitedText(TextOf(ADataSet, "Pages"));
    FExcludePages.SetText(TextOf(ADataSet, "ExcludePages"));
    FMotor = TextOf(ADataSet, "Motor");
    FBorder = IntegerOf(ADataSet, "Border");
    FFlags = IntegerOf(ADataSet, "Flags");
    FCoverTitle = TextOf(ADataSet, "CoverTitle");
    FStyleID = IntegerOf(ADataSet, "StyleID");
}

TProductStyle* TProductStyleList::Default() {
    return List().empty() ? nullptr : List().front();
}

TProductStyle* TProductStyleList::FindByStyleID(int AStyleID) {
    return FirstWhere([AStyleID](const TProductStyle* AStyle) { return AStyle->StyleID() == AStyleID; });
}

// The link table ProductsStyles ties styles to products; the owner's ID fills the placeholder.
QString TProductStyleList::Filter(TSQLParams& AParams) const {
    return OwnerFilter<TProduct>(QStringLiteral("ID in (SELECT Style FROM ProductsStyles WHERE Product=?)"),
                                 AParams);
}

}  // namespace brv
