// labels: layers
#include "album/Errors.h"

#include <gtest/gtest.h>

namespace brv {
namespace {

class TLayerStandIn : public TStoredObject {};

TEST(TErrorList, KeepsItemsInOrderAndFreesThemButNotTheirLayers) {
    TLayerStandIn layer;
    TErrorList list;
    const TDateTime before = Now();
    EXPECT_EQ(list.Add(std::make_unique<TErrorItem>(1, 7, 4, QString(), &layer)), 0);
    EXPECT_EQ(list.Add(std::make_unique<TErrorItem>(1, 6, 1, QString(), &layer)), 1);
    EXPECT_EQ(list.Add(std::make_unique<TErrorItem>(0, 1, 0, QString(), nullptr)), 2);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0)->ID, 7);
    EXPECT_EQ(list.Get(0)->Level, 4);
    EXPECT_EQ(list.Get(1)->ObjectRef, &layer);
    EXPECT_EQ(list.Get(2)->ObjectRef, nullptr);
    EXPECT_GE(list.Get(2)->DateTime, before);
    EXPECT_LE(list.Get(2)->DateTime, Now());
    // The items go; the layer they name is not theirs to free (a sanitizer run would catch a delete of it).
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace brv
