// labels: project
// The kind parts of older layer records, rewritten in their current layouts. The kinds are stood in for by
// a layer that keeps its kind part's bytes, so that the rewritten part is compared byte for byte.
#include "album/Album.Storage.h"
#include "dunmarro/maindefs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

class TRawPartLayer : public TLayer {
public:
    QByteArray Part;
};

// Gives each class id a C++ type of its own, because a kind is registered with a type and ReadBack
// creates its layer by that type.
template <int ClassID>
class TKind : public TRawPartLayer {};

template <int ClassID>
void Register() {
    TAlbumLayerKind kind = AlbumLayerKind<TKind<ClassID>>(ClassID);
    kind.ReadPart = [](TCustomAlbumStorage&, TStream& AStream, TLayer& ALayer, int) {
        auto& layer = static_cast<TRawPartLayer&>(ALayer);
        // The part is taken to be the rest of the stream, from the current position to its end, so
        // bytes that are missing or left over after the rewrite show up in the comparison.
        layer.Part = QByteArray(static_cast<int>(AStream.Size() - AStream.Position()), '\0');
        AStream.ReadBuffer(layer.Part.data(), layer.Part.size());
    };
    RegisterAlbumLayerKind(kind);
}

// The lambda runs while this file's globals are initialised, so the five kinds are registered
// before the tests start.
const bool registered = [] {
    Register<cidFrameBox>();
    Register<cidRTFBox>();
    Register<cidBarCodeBox>();
    Register<cidGradientBox>();
    Register<cidProductMaskBox>();
    return true;
}();

// Copies values from memory in the host's byte order, with no padding between fields. A string is
// a four-byte length followed by its bytes without a terminator, so on a little-endian host "foto"
// becomes 04 00 00 00 66 6F 74 6F.
class TBytes {
public:
    TBytes& Int(int32_t AValue) { return Raw(&AValue, 4); }
    TBytes& Ints(std::initializer_list<int32_t> AValues) {
        for (int32_t value : AValues) {
            Int(value);
        }
        return *this;
    }
    TBytes& Small(int16_t AValue) { return Raw(&AValue, 2); }
    TBytes& Bool(bool AValue) {
        const char b = AValue ? 1 : 0;
        return Raw(&b, 1);
    }
    TBytes& Double(double AValue) { return Raw(&AValue, 8); }
    TBytes& String(const QByteArray& AValue) {
        return Int(static_cast<int32_t>(AValue.size())).Raw(AValue.constData(), AValue.size());
    }
    TBytes& Raw(const void* AData, int ASize) {
        Data.append(static_cast<const char*>(AData), ASize);
        return *this;
    }
    QByteArray Data;
};

class KindsTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    // Built from Dir and used by Store, so the three members must stay in this order. On
    // destruction the store then goes before the directory is removed.
    QString FileName = Dir.filePath(QStringLiteral("kinds.Qrv"));
    std::unique_ptr<TCustomAlbumStorage> Store = std::make_unique<TCustomAlbumStorage>(FileName);

    void SetUp() override { DebugLevel = 100; }

    // Writes a layer of the kind with a record of version AVersion (common part, then APart) and reads it
    // back.
    template <int ClassID>
    TRawPartLayer* ReadBack(int AVersion, const QByteArray& AName, int ARotation, const QByteArray& APart) {
        TAlbum* album = Store->Album();  // first: a store holding objects but no album has none
        TSheet* sheet = TAlbumObject::Create<TSheet>(Store.get());
        album->Sheets()->Add(sheet);
        auto* layer = TAlbumObject::Create<TKind<ClassID>>(Store.get());
        sheet->Layers()->Add(layer);
        Store->Save();
        TBytes r;
        r.String(AName).Ints({10, 20, 110, 70});
        // Width and height are in the record from version 7 on; 100 by 50 agrees with the bounds
        // 10, 20, 110, 70.
        if (AVersion >= 7) {
            r.Ints({100, 50});
        }
        r.Ints({ARotation, 0x0000FF00, 255, 0, 0, 0, 61});  // green screen colour, no picture, flags
        // The object number of the layer's shadow, where 0 means none.
        if (AVersion >= 9) {
            r.Int(0);
        }
        r.Bool(false).Raw(APart.constData(), APart.size());
        TMemoryStream stream;
        stream.WriteBuffer(r.Data.constData(), r.Data.size());
        // Writing left the position at the end, and the record has to be taken from its first
        // byte.
        stream.SetPosition(0);
        Store->AddObjectRelease(layer, stream, AVersion);
        Store->Save();
        // Resetting first closes the old store before the new one opens the same file; the
        // assignment alone would construct the new store while the old one still existed.
        Store.reset();
        Store = std::make_unique<TCustomAlbumStorage>(FileName);
        // Each call appends a sheet, so when a test calls this repeatedly its own layer is on the
        // last one.
        TSheetList* sheets = Store->Album()->Sheets();
        auto* back = dynamic_cast<TRawPartLayer*>(sheets->Get(sheets->Count() - 1)->Layers()->Get(0));
        // ASSERT_NE cannot be used here, since it returns without a value and this function
        // returns a pointer.
        EXPECT_NE(back, nullptr);
        back->Name();                                                               // loads it
        EXPECT_EQ(back->AlphaColor(), AVersion >= 13 ? 0x0000FF00u : 0xFF00FF00u);  // stored as is from 13
        return back;
    }
};

// Version 10 put one more integer, the enhancement request, in front of the resolution class. The
// other fields are the same in the versions tested.
QByteArray FramePart(int AVersion, int ALowRes) {
    TBytes b;
    b.Ints({0, 0, 5, 1, 2, 3, 4}).Bool(true).Ints({90, 1, 10, 20, 30, 40, 50}).Bool(false).Bool(true);
    if (AVersion >= 10) {
        b.Int(1);
    }
    b.Int(ALowRes).Bool(true);
    return b.Data;
}

TEST_F(KindsTest, FrameBoxesGainTheEnhancementRequestAndShiftOldResolutionClasses) {
    // Before version 10 a stored class 2 becomes 3, while 0 and 1 keep their value. From version
    // 10 on a 2 stays 2.
    struct {
        int Version, LowRes, Expected;
    } cases[] = {{5, 2, 3}, {7, 2, 3}, {7, 0, 0}, {9, 1, 1}, {10, 2, 2}, {11, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Version);
        TRawPartLayer* layer = ReadBack<cidFrameBox>(c.Version, "foto", 0, FramePart(c.Version, c.LowRes));
        TBytes expected;
        expected.Ints({0, 0, 5, 1, 2, 3, 4})
            .Bool(true)
            .Ints({90, 1, 10, 20, 30, 40, 50})
            .Bool(false)
            .Bool(true);
        // Records from before version 10 have no enhancement request, so the rewritten part must
        // hold a 0 in its place.
        expected.Int(c.Version >= 10 ? 1 : 0).Int(c.Expected).Bool(true);
        EXPECT_EQ(layer->Part.toHex(), expected.Data.toHex());
    }
}

TEST_F(KindsTest, TextBoxesOfVersionFiveTurnByTheirOrientation) {
    // The record's own rotation is 0, so the 90 degrees can come from orientation 1 alone. The
    // rewritten part then holds 0 where the orientation was, and one more 0 at its end.
    for (int orientation : {1, 0}) {
        TBytes part;
        part.Ints({1, 2, 3, 4, 0}).String("{\\rtf1 x}").Int(orientation).Bool(true);
        TRawPartLayer* layer = ReadBack<cidRTFBox>(5, "%BACK%", 0, part.Data);
        EXPECT_EQ(layer->Rotation(), orientation == 1 ? 90 : 0);
        TBytes expected;
        expected.Ints({1, 2, 3, 4, 0}).String("{\\rtf1 x}").Int(0).Bool(true).Int(0);
        EXPECT_EQ(layer->Part.toHex(), expected.Data.toHex());
    }
}

TEST_F(KindsTest, BarcodesTakeAlphaColoursAndNamesByTheirType) {
    // An empty name is filled in for types 8 and 1, stays empty for type 2, and a name that is
    // present is kept even for type 8.
    struct {
        QByteArray Name;
        int16_t Type;
        QString Expected;
    } cases[] = {{"", 8, QStringLiteral("%ENVELOPENUMBER%")},
                 {"", 1, QStringLiteral("%LOCALPRODUCTCODE%")},
                 {"codigo", 8, QStringLiteral("codigo")},
                 {"", 2, QString()}};
    for (const auto& c : cases) {
        TBytes part;
        // Both colours have red in the low byte: 0x000000FF must come back as 0xFFFF0000, opaque
        // red with alpha on top, and 0x00FF0000 as 0xFF0000FF, opaque blue.
        part.Int(0).Int(0x000000FF).Int(2).Small(c.Type).Bool(true).Int(0x00FF0000).Int(1).Double(2.5);
        part.Small(1).Ints({3, 4}).Bool(false).String("123");
        TRawPartLayer* layer = ReadBack<cidBarCodeBox>(11, c.Name, 0, part.Data);
        EXPECT_EQ(layer->Name(), c.Expected);
        TBytes expected;
        expected.Int(0).Int(static_cast<int32_t>(0xFFFF0000u)).Int(2).Small(c.Type).Bool(true);
        expected.Int(static_cast<int32_t>(0xFF0000FFu))
            .Int(1)
            .Double(2.5)
            .Small(1)
            .Ints({3, 4})
            .Bool(false)
            .String("123");
        EXPECT_EQ(layer->Part.toHex(), expected.Data.toHex());
    }
}

TEST_F(KindsTest, GradientsBecomeStopListsOfAlphaColours) {
    const int32_t red = 0x000000FF, blue = 0x00FF0000;
    const int32_t alphaRed = static_cast<int32_t>(0xFFFF0000u), alphaBlue = static_cast<int32_t>(0xFF0000FFu);
    TBytes two;
    // Version 5 held just two colours and a last integer. They become two stops at 0 and 100, with
    // the last integer kept.
    two.Ints({red, blue, 1});
    TBytes expected;
    expected.Ints({2, 0, alphaRed, 100, alphaBlue, 1});
    // Part is compared within the same statement because the next ReadBack replaces Store, and the
    // returned layer must not be used after that.
    EXPECT_EQ(ReadBack<cidGradientBox>(5, "", 0, two.Data)->Part.toHex(), expected.Data.toHex());
    TBytes list;
    // Version 7 already has the stop list, so nothing but the colours changes and the same
    // expected bytes serve again.
    list.Ints({2, 0, red, 100, blue, 1});
    EXPECT_EQ(ReadBack<cidGradientBox>(7, "", 0, list.Data)->Part.toHex(), expected.Data.toHex());
    // The count promises a million stops but the data ends after one, which must be reported as
    // damage.
    TBytes damaged;
    damaged.Ints({1000000, 0, red});
    EXPECT_THROW(ReadBack<cidGradientBox>(7, "", 0, damaged.Data), EProjectDamaged);
}

TEST_F(KindsTest, ProductMasksReadTheirMarginsFromVersionTen) {
    TBytes margins;
    margins.Ints({1, 2, 3, 4});
    EXPECT_EQ(ReadBack<cidProductMaskBox>(10, "%PRODUCTMASK%", 0, margins.Data)->Part.toHex(),
              margins.Data.toHex());
    TBytes none;
    none.Ints({0, 0, 0, 0});
    // Version 9 has no kind part for masks, so the margins must appear as four zeros.
    EXPECT_EQ(ReadBack<cidProductMaskBox>(9, "%PRODUCTMASK%", 0, QByteArray())->Part.toHex(),
              none.Data.toHex());
}

TEST_F(KindsTest, APhotoIsInUseWhenAFrameBoxHasItsNameInAnyCase) {
    ReadBack<cidFrameBox>(13, "/fotos/IMG_1.JPG", 0, FramePart(13, 0));
    ReadBack<cidRTFBox>(13, "/fotos/texto.jpg", 0, QByteArray());
    // ReadBack loaded the layers; a fresh store lets the last check show that IsFrameInUse answers
    // without loading the frame box.
    Store.reset();
    Store = std::make_unique<TCustomAlbumStorage>(FileName);
    TAlbum* album = Store->Album();
    EXPECT_TRUE(album->IsFrameInUse(QStringLiteral("/Fotos/img_1.jpg")));
    EXPECT_FALSE(album->IsFrameInUse(QStringLiteral("/fotos/IMG_2.JPG")));
    EXPECT_FALSE(album->IsFrameInUse(QStringLiteral("/fotos/texto.jpg")));  // a text box, not a frame
    EXPECT_FALSE(Store->IsLoaded(album->Sheets()->Get(0)->Layers()->Get(0)));
}

}  // namespace
}  // namespace brv
