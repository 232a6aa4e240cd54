// The skin pack file: its byte layout, the order rules of writing, on-demand bitmaps, merging, the attribute
// dictionary and the refusal of malformed files.
// test-main: gui
#include "skin/Skin.h"

#include "rtl/Streams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brv {
namespace {

// Little-endian byte builder for hand-made files.
struct TBytes {
    // The bytes built so far. Each method appends here and returns the builder, so calls chain,
    // even on a temporary whose Data is taken before it dies.
    QByteArray Data;
    TBytes& U8(int v) {
        Data.append(char(v));
        return *this;
    }
    // Low byte first: 0x8100 is appended as 00 81.
    TBytes& U16(int v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    // Goes through uint32_t so that shifting a negative value brings in no sign bits: -1 becomes
    // four FF bytes.
    TBytes& I32(int32_t v) {
        const auto u = uint32_t(v);
        return U8(u & 0xFF).U8((u >> 8) & 0xFF).U8((u >> 16) & 0xFF).U8(u >> 24);
    }
    TBytes& Raw(const QByteArray& b) {
        Data.append(b);
        return *this;
    }
    // A value item: ID, Len, DataType, payload.
    TBytes& Prop(int id, int type, const QByteArray& payload) {
        // Len counts the payload alone, without the type byte. An integer value therefore has Len
        // 4 and takes 2 + 4 + 1 + 4 = 11 bytes.
        return U16(id).I32(int32_t(payload.size())).U8(type).Raw(payload);
    }
    // The terminating zero is not written; the length alone ends the text.
    TBytes& Text(int id, const char* text) { return Prop(id, 3, QByteArray(text)); }
    TBytes& Int(int id, int32_t value) { return Prop(id, 1, TBytes().I32(value).Data); }
    // A container item around body.
    TBytes& Box(int id, const TBytes& body) { return U16(id).I32(int32_t(body.Data.size())).Raw(body.Data); }
};

QByteArray Save(TSkin& skin) {
    TBytesStream out;
    skin.SaveToStream(out);
    return out.Bytes();
}

// The stream dies when this returns, so it suits skins that decode their bitmaps while loading.
// Exceptions pass through to the test.
void Load(TSkin& skin, const QByteArray& bytes) {
    TBytesStream in(bytes);
    skin.LoadFromStream(in);
}

QString Braces(const QString& text) {
    return text == QStringLiteral("{6498}") ? QStringLiteral("Aceptar") : text;
}

// The picture of that size and format, filled with the pixel value, as a PNG file.
QByteArray PngOf(int width, int height, QImage::Format format, uint fill) {
    QImage image(width, height, format);
    // The fill is a raw pixel value, so its meaning depends on the format: an ARGB value for
    // 32-bit images, a colour index for 1-bit ones.
    image.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray TinyPng(QImage::Format format, QRgb colour) {
    return PngOf(3, 2, format, colour);
}

TEST(SkinFile, EmptySkinBytesAndEmptyRoot) {
    TSkin skin;
    // The ID 0x8000, low byte first, then a 32-bit length of zero.
    EXPECT_EQ(Save(skin), QByteArray::fromHex("008000000000"));
    TSkin read;
    Load(read, QByteArray::fromHex("0080000000000000ffff"));  // bytes after the root are ignored
    EXPECT_EQ(read.Items().Count(), 0);
    EXPECT_EQ(read.ResourceList().Count(), 0);
}

// The input deliberately mixes what the writer sorts, so the first save differs from the file
// read. Saving the reloaded result must then give identical bytes.
TEST(SkinFile, OrderRulesAndNodeIds) {
    // Root: resource 50, node A (value 4, a child node read from $8200, value 7), resource 9, node without
    // a name, resource 50 again.
    TBytes child;
    child.Text(1, "Child").Int(2, 10);
    TBytes nodeA;
    nodeA.Text(1, "FormA").Int(4, 200).Box(0x8200, child).Int(7, 1);
    TBytes nameless;
    // No text value with ID 1, hence no name. Reading supplies "Value", and saving writes that
    // name out.
    nameless.Int(3, 5);
    TBytes root;
    root.Int(50, 1).Box(0x8100, nodeA).Prop(9, 2, QByteArray()).Box(0x8100, nameless).Int(50, 2);
    // An unusual root ID: it is accepted, kept and written back.
    const QByteArray file = TBytes().Box(0x1234, root).Data;

    TSkin skin;
    Load(skin, file);
    EXPECT_EQ(skin.ID(), 0x1234);
    ASSERT_EQ(skin.Items().Count(), 2);
    ASSERT_EQ(skin.ResourceList().Count(), 3);
    EXPECT_EQ(skin.Items().Items(0)->Name(), QStringLiteral("FormA"));
    EXPECT_EQ(skin.Items().Items(1)->Name(), QStringLiteral("Value"));
    EXPECT_EQ(skin.ResourceList().ItemsID(50)->AsInteger(), 1);  // the first of two
    EXPECT_EQ(skin.ResourceList().Items(1)->DataType(), sdtUnsupported);
    TSkinControl* a = skin.Items().Items(0);
    // A child read under 0x8200 takes the ID 0x8100, which is also what gets written.
    EXPECT_EQ(a->Controls().Items(0)->ID(), 0x8100);

    // Written: nodes first, then resources; in a node values first, then child nodes.
    TBytes childOut;
    childOut.Text(1, "Child").Int(2, 10);
    TBytes nodeAOut;
    nodeAOut.Text(1, "FormA").Int(4, 200).Int(7, 1).Box(0x8100, childOut);
    TBytes namelessOut;
    namelessOut.Text(1, "Value").Int(3, 5);
    TBytes rootOut;
    // Only the groups are reordered. The resources keep their own order 50, 9, 50, duplicate
    // included.
    rootOut.Box(0x8100, nodeAOut).Box(0x8100, namelessOut).Int(50, 1).Prop(9, 2, QByteArray()).Int(50, 2);
    const QByteArray written = Save(skin);
    EXPECT_EQ(written, TBytes().Box(0x1234, rootOut).Data);

    TSkin again;
    Load(again, written);
    EXPECT_EQ(Save(again), written);
}

// Covers one value for each remaining code: 6 is a colour, 5 a boolean, 7 rich text. The colour
// 0x00336699 lies in the file as 99 66 33 00.
TEST(SkinFile, ValueTypesRoundTrip) {
    TBytes root;
    root.Prop(1, 6, TBytes().I32(0x00336699).Data)
        .Prop(2, 5, QByteArray(1, '\1'))
        .Prop(3, 7, QByteArray("{\\rtf1 caf\xe9}"))
        .Prop(4, 42, QByteArray())   // an unknown code keeps its code
        .Prop(5, 1, QByteArray("\x01\x00\x00\x00\xAA\xBB", 6));  // longer than the value: rest skipped
    TSkin skin;
    Load(skin, TBytes().Box(0x8000, root).Data);
    const TSkinResourceList& r = skin.ResourceList();
    EXPECT_EQ(r.Items(0)->AsColor(), 0x00336699u);
    EXPECT_TRUE(r.Items(1)->AsBoolean());
    // The single byte E9 is read as é, so this text is not treated as UTF-8.
    EXPECT_EQ(r.Items(2)->AsString(), QStringLiteral("{\\rtf1 café}"));
    EXPECT_EQ(r.Items(3)->DataType(), 42);
    // Len is 6: the first four bytes give 1, and AA BB must be stepped over for the reader to stay
    // aligned.
    EXPECT_EQ(r.Items(4)->AsInteger(), 1);
    EXPECT_EQ(r.Items(4)->AsColor(), 0u);  // another type's field keeps its default
    // Unlike the integer, colour and boolean readers, a bitmap request on another type is an
    // error, and its message names the ID and the type.
    EXPECT_THROW(r.Items(0)->AsBitMap(), ESkinError);
    try {
        r.Items(4)->AsBitMap();
    } catch (const ESkinError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("This Atty is not a Bitmap ID=5 DataType=1"));
    }
}

TEST(SkinFile, TextsExpandOnReadOnly) {
    // The hook is shared by all skins, not set on one object, so it has to be cleared before the
    // test ends.
    SetSkinExpandResourceString(&Braces);
    TSkin skin;
    auto node = std::make_unique<TSkinControl>();
    node->SetName(QStringLiteral("{6498}"));
    skin.Items().Add(std::move(node));
    EXPECT_EQ(skin.Items().Items(0)->Name(), QStringLiteral("Aceptar"));
    // Saved while the hook is still set, which shows that writing uses the raw text and not the
    // expanded one.
    const QByteArray written = Save(skin);
    SetSkinExpandResourceString(nullptr);
    EXPECT_TRUE(written.contains("{6498}"));
    EXPECT_FALSE(written.contains("Aceptar"));
}

TEST(SkinFile, BitmapsNormalMode) {
    TBytes root;
    root.Prop(10, 4, QByteArray()).Prop(11, 4, TinyPng(QImage::Format_ARGB32, qRgba(10, 20, 30, 128)));
    TSkin skin;
    Load(skin, TBytes().Box(0x8000, root).Data);
    TSkinProperty* empty = skin.ResourceList().ItemsID(10);
    // An empty bitmap value gives a valid pointer to a null image, while its stream is a null
    // pointer; callers have to test the two differently.
    ASSERT_NE(empty->AsBitMap(), nullptr);
    EXPECT_TRUE(empty->AsBitMap()->isNull());
    EXPECT_EQ(empty->AsStream(), nullptr);
    QImage* picture = skin.ResourceList().ItemsID(11)->AsBitMap();
    ASSERT_EQ(picture->size(), QSize(3, 2));
    EXPECT_TRUE(picture->hasAlphaChannel());
    EXPECT_EQ(qAlpha(picture->pixel(1, 1)), 128);

    // Written as a TIFF with the transparency; an empty bitmap with Len 0.
    TSkin again;
    Load(again, Save(skin));
    EXPECT_EQ(again.ResourceList().ItemsID(10)->Len(), 0);
    QImage* copy = again.ResourceList().ItemsID(11)->AsBitMap();
    ASSERT_EQ(copy->size(), QSize(3, 2));
    EXPECT_EQ(qAlpha(copy->pixel(2, 0)), 128);
    // Compared with the first decode, so the check is about what saving and reloading change.
    EXPECT_EQ(qRed(copy->pixel(2, 0)), qRed(picture->pixel(2, 0)));
    TStream* bmp = again.ResourceList().ItemsID(11)->AsStream();
    ASSERT_NE(bmp, nullptr);
    // In a normal load the stream carries the picture as a BMP, whatever format the pack stores.
    EXPECT_EQ(bmp->ReadBytes(2), QByteArray("BM"));

    // Freed bitmaps of a normal load have no place to come back from.
    skin.SetMemoryOptimize(true);
    EXPECT_EQ(skin.ResourceList().ItemsID(11)->AsBitMap(), nullptr);
}

// One picture sits inside a node and one in the root, so on-demand decoding has to find its data
// at both depths.
TEST(SkinFile, MemoryOptimisedDecodesOnDemand) {
    const QByteArray png = TinyPng(QImage::Format_RGB32, qRgb(200, 100, 50));
    TBytes node;
    node.Text(1, "Form").Prop(16, 4, png);
    const QByteArray file = TBytes().Box(0x8000, TBytes().Box(0x8100, node).Prop(133, 4, png)).Data;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Brevane.dat"));
    {
        // The inner scope closes the file, which flushes it before the skin opens the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    TSkin skin;
    // Set before loading; that is why the bitmaps below start out undecoded.
    skin.SetMemoryOptimize(true);
    skin.LoadFromFile(path);
    TSkinProperty* logo = skin.ResourceList().ItemsID(133);
    EXPECT_FALSE(logo->Loaded());
    // The first request decodes the picture and keeps it, so Loaded turns true.
    EXPECT_EQ(logo->AsBitMap()->pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_TRUE(logo->Loaded());
    logo->FreeResources();
    EXPECT_FALSE(logo->Loaded());
    // After FreeResources the next request decodes it again from the pack.
    EXPECT_EQ(logo->AsBitMap()->size(), QSize(3, 2));
    TStream* stored = logo->AsStream();
    // In this mode the stream hands out the stored bytes unchanged, here a PNG, and not a BMP as
    // after a normal load.
    EXPECT_EQ(stored->ReadBytes(stored->Size()), png);
    TSkinProperty* background = skin.Items().Items(0)->Properties().ItemsID(16);
    EXPECT_FALSE(background->Loaded());
    skin.SetMemoryOptimize(false);  // decodes everything
    EXPECT_TRUE(background->Loaded());
}

// A white 1-bit PNG of that size: a few kilobytes, whatever its pixel count.
QByteArray MonoPng(int width, int height) {
    return PngOf(width, height, QImage::Format_Mono, 1);
}

// A bitmap value whose small file claims a picture above the skin's limit (2048 x 2048 pixels) is refused
// before it is decoded, in both modes; one at the limit is decoded.
TEST(SkinFile, BitmapAboveTheSkinLimitIsRefusedUndecoded) {
    // One column above the limit of 2048.
    const QByteArray over = MonoPng(2049, 2048);
    // The file itself is tiny, so its length gives no hint; the refusal has to come from the
    // dimensions it declares.
    EXPECT_LT(over.size(), 64 * 1024);
    const QByteArray file = TBytes().Box(0x8000, TBytes().Prop(133, 4, over)).Data;
    TSkin skin;
    try {
        Load(skin, file);
        // Reached only if Load returned without throwing.
        ADD_FAILURE() << "accepted";
    } catch (const ESkinError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Imagen demasiado grande en el skin (ID=133): 2049 x 2048 píxeles"));
    }
    // Declared here, ahead of the skin, so that it still exists when AsBitMap decodes. The stream
    // inside the Load helper would be gone by then.
    TBytesStream in(file);
    TSkin onDemand;
    onDemand.SetMemoryOptimize(true);
    // Loading succeeds in this mode, since nothing is decoded yet; the refusal comes with the
    // first request.
    onDemand.LoadFromStream(in);
    EXPECT_THROW(onDemand.ResourceList().ItemsID(133)->AsBitMap(), ESkinError);

    // 2048 x 2048 is still accepted: the limit is inclusive.
    TSkin atLimit;
    Load(atLimit, TBytes().Box(0x8000, TBytes().Prop(133, 4, MonoPng(2048, 2048))).Data);
    EXPECT_EQ(atLimit.ResourceList().ItemsID(133)->AsBitMap()->size(), QSize(2048, 2048));
}

TEST(SkinFile, MalformedFilesAreRefused) {
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Message;  // nullptr: any refusal
    };
    TBytes badInNode;
    // A node does accept 0x8200 as a child, as the order test shows, but not 0x8300.
    badInNode.Text(1, "X").Box(0x8300, TBytes());
    TBytes deep;
    deep.Text(1, "leaf");
    // Wraps the leaf MaxSkinDepth + 1 times, since both ends of the range are run through. That is
    // more nesting than the reader allows.
    for (int i = 0; i <= MaxSkinDepth; ++i) {
        deep = TBytes().Box(0x8100, deep);
    }
    // The messages give the IDs in decimal: 33280 is 0x8200, which is refused directly in the
    // root, and 33536 is 0x8300. The truncated cases declare more bytes than follow, such as a
    // text of 1000 with three present.
    const TCase cases[] = {
        {"bad id in root", TBytes().Box(0x8000, TBytes().Box(0x8200, TBytes())).Data,
         "ID=33280 no es valido en TSkin.LoadFromStream()"},
        {"bad id in node", TBytes().Box(0x8000, TBytes().Box(0x8100, badInNode)).Data,
         "ID=33536 no es valido en TSkinControl.LoadFromStream()"},
        {"truncated header", QByteArray::fromHex("0080"), nullptr},
        {"root longer than file", QByteArray::fromHex("008010000000"), nullptr},
        {"text past end", TBytes().U16(0x8000).I32(20).U16(5).I32(1000).U8(3).Raw("abc").Data, nullptr},
        {"bitmap past end", TBytes().U16(0x8000).I32(20).U16(5).I32(0x7fffffff).U8(4).Data, nullptr},
        {"undecodable bitmap", TBytes().Box(0x8000, TBytes().Prop(5, 4, QByteArray("not a picture"))).Data,
         nullptr},
        {"nodes nested too deep", TBytes().Box(0x8000, deep).Data, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSkin skin;
        try {
            Load(skin, c.Bytes);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            if (c.Message != nullptr) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
            }
        }
    }
    // What came before the fault stays.
    TSkin partial;
    // The integer value 7 is complete; the two bytes after it form the ID 0x9000 with neither
    // length nor content.
    EXPECT_THROW(Load(partial, TBytes().Box(0x8000, TBytes().Int(7, 3).U16(0x9000)).Data), ESkinError);
    EXPECT_EQ(partial.ResourceList().Count(), 1);
}

// The target holds A, Z, B and the source B, A, C. With the flag true the target ends up as B, A,
// C: order taken from the source, Z dropped, C added.
TEST(SkinFile, SynchronizeMergesStructure) {
    auto node = [](const char* name, std::initializer_list<int> ids) {
        auto n = std::make_unique<TSkinControl>();
        n->SetName(QString::fromLatin1(name));
        for (int id : ids) {
            auto p = std::make_unique<TSkinProperty>();
            p->SetID(uint16_t(id));
            p->SetDataType(sdtInteger);
            // The value is ten times the ID, so a copied property can be recognised: ID 2 must
            // arrive as 20.
            p->SetAsInteger(id * 10);
            n->Properties().Add(std::move(p));
        }
        return n;
    };
    TSkin source;
    source.Items().Add(node("B", {2, 3}));
    source.Items().Add(node("A", {4}));
    source.Items().Add(node("C", {}));
    TSkin target;
    target.Items().Add(node("A", {4}));
    target.Items().Add(node("Z", {}));
    target.Items().Add(node("B", {3}));
    target.Items().Items(2)->Properties().ItemsID(3)->SetAsInteger(-1);  // kept: values are never overwritten

    target.Synchronize(source, true);
    ASSERT_EQ(target.Items().Count(), 3);
    EXPECT_EQ(target.Items().Items(0)->Name(), QStringLiteral("B"));
    EXPECT_EQ(target.Items().Items(1)->Name(), QStringLiteral("A"));
    EXPECT_EQ(target.Items().Items(2)->Name(), QStringLiteral("C"));
    const TSkinPropertyList& b = target.Items().Items(0)->Properties();
    // ID 3 existed on both sides and keeps the target's -1, not the source's 30.
    EXPECT_EQ(b.ItemsID(3)->AsInteger(), -1);
    EXPECT_EQ(b.ItemsID(2)->AsInteger(), 20);

    TSkin keep;
    keep.Items().Add(node("Z", {}));
    keep.Synchronize(source, false);
    // With false nothing is dropped: Z stays in front and B, A and C join it, which makes four.
    EXPECT_EQ(keep.Items().Count(), 4);
    EXPECT_EQ(keep.Items().Items(0)->Name(), QStringLiteral("Z"));
}

TEST(SkinFile, AttributeDictionary) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("atty.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Fields are separated by tabs, and a run of tabs counts as one. Quotes of either kind are
        // stripped and protect a tab inside the name. Comments and blank lines are skipped, as are
        // the line whose ID is not a number and the one without a length, which leaves 7, 9 and
        // 10. Both line endings occur.
        f.write("# comment\r\n\r\n7\t\"Caption\ttext\"\tstring\t0\r\n"
                "x\t\"Bad\"\tInteger\t4\n"
                "8\t\"Short\"\tInteger\n"
                "  9\t\t'Glyph'\tBitmap\t 12\n"
                "10\tOdd\tNothing\t1\n");
    }
    TSkinAttyList list;
    list.Load(path);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Items(0).ID, 7);
    EXPECT_EQ(list.Items(0).Name, QStringLiteral("Caption\ttext"));
    EXPECT_EQ(list.Items(0).DataType, 3);
    EXPECT_EQ(list.Items(0).Len, 0);
    EXPECT_EQ(list.ItemsID(9)->DataType, 4);
    EXPECT_EQ(list.ItemsID(9)->Len, 12);
    // "Nothing" is no known type name: the entry is kept, with type 0.
    EXPECT_EQ(list.ItemsID(10)->DataType, 0);
    EXPECT_THROW(list.Load(dir.filePath(QStringLiteral("missing.txt"))), EFOpenError);
}

// The pack of the install tree holds every resource that code asks for, of the type it expects.
TEST(ShippedSkin, HoldsTheResourcesCodeAsksFor) {
    TSkin skin;
    // BRV_SHARE_DIR is a string literal defined by the build and joined to the file name at
    // compile time. This is a normal load, so the bitmaps are decoded here.
    skin.LoadFromFile(QStringLiteral(BRV_SHARE_DIR "/Brevane.dat"));
    for (int id : {9, 10, 12, 24, 28, 29, 50, 133, 274, 275, 276, 277, 279, 280, 281}) {
        SCOPED_TRACE(id);
        TSkinProperty* resource = skin.ResourceList().ItemsID(id);
        // An ASSERT, because the next lines dereference the pointer. It ends the whole test at the
        // first missing ID, which the trace names.
        ASSERT_NE(resource, nullptr);
        ASSERT_NE(resource->AsBitMap(), nullptr);
        EXPECT_FALSE(resource->AsBitMap()->isNull());
    }
    // These IDs have to be colours: code asking another type for a colour would silently get the
    // default of 0.
    for (int id : {249, 250, 251, 252, 253, 254}) {
        ASSERT_NE(skin.ResourceList().ItemsID(id), nullptr);
        EXPECT_EQ(skin.ResourceList().ItemsID(id)->DataType(), sdtColor);
    }
    EXPECT_EQ(skin.ResourceList().ItemsID(274)->AsBitMap()->size(), QSize(48, 48));
    EXPECT_TRUE(skin.ResourceList().ItemsID(274)->AsBitMap()->hasAlphaChannel());
    EXPECT_NE(skin.Items().LocateByName(QStringLiteral("InstallComponentsDlg")), nullptr);
}

}  // namespace
}  // namespace brv
