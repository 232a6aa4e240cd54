// labels: layers
// The picture layer kinds: the image box with its kept-encoded pictures and render cache, the photo box
// with its accessors, copying, masks, rendering, quality indicators and crop operations.
#include "PhotoBoxTestPictures.h"

#include "album/Errors.h"
#include "album/FrameRender.h"
#include "catalog/Layout.Layers.h"
#include "catalog/UserFileTypes.mask.Types.h"
#include "imagepack/ImageTestUtil.h"
#include "platform/imagepack/IEFileFormats.h"

#include <QByteArray>

#include <functional>

#include <thread>

#include <gtest/gtest.h>

namespace brv::albumtest {
namespace {

class PhotoBoxTest : public ProjectStoreTest {
protected:
    // A photo of the store.
    TLayerImage* StoredPhoto(int AWidth, int AHeight, TColor AColor = RGBToColor(200, 100, 50)) {
        TLayerImage* photo = NewPhoto(AWidth, AHeight, AColor);
        Store->AddObject(std::unique_ptr<TStoredObject>(photo));
        return photo;
    }
    TFrameBox* PhotoBox(const TRect& ABox, TLayerImage* APhoto) {
        auto* box = New<TFrameBox>();
        box->SetBoundRect(ABox);
        box->FixResizeLayer();
        box->SetFrame(APhoto);
        return box;
    }
    // The stored release of an object: version and bytes.
    QByteArray Release(TStoredObject* AObject, int& AVersion) {
        TMemoryStream data;
        Store->GetObjectRelease(AObject, data, AVersion);
        data.SetPosition(0);
        return data.ReadBytes(data.Size());
    }
};

// A photo of 1600 x 1200 with gradients and diagonal stripes, as a JPEG of quality 90.
void WriteStripedPhoto(TMemoryStream& AJpeg) {
    TIEBitmap picture(1600, 1200, ie24RGB);
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* row = picture.Scanline(y);
        for (int x = 0; x < picture.Width(); ++x) {
            row[3 * x] = uint8_t(x * 255 / 1600);
            row[3 * x + 1] = uint8_t(((x + 2 * y) / 80) % 2 != 0 ? 200 : 60);
            row[3 * x + 2] = uint8_t(y * 200 / 1200);
        }
    }
    TImageEnIO io(&picture);
    io.Params().JPEG_Quality = 90;
    io.SaveToStream(AJpeg, ioJPEG);
}

// A mask image of 100 x 100 whose box part is the middle 80 x 80 and whose photo window is 40 x 40, its
// shape transparent in a top strip of 5 rows, as a mask container.
void WriteMask(TMemoryStream& AData) {
    TLayerMask container;
    container.SetWidth(100);
    container.SetHeight(100);
    container.SetBoundsRect(TRect(10, 10, 90, 90));
    container.SetFrameRect(TRect(30, 30, 70, 70));
    container.SetImageCount(1);
    TIEBitmap shape(100, 100, ie8g);
    shape.Fill(RGBToColor(255, 255, 255));
    shape.FillRect(0, 0, 99, 4, 0);
    container.SetAlpha(&shape);
    container.Write(AData);
}

int32_t Int32At(const QByteArray& ABytes, int AOffset) {
    int32_t value;
    std::memcpy(&value, ABytes.constData() + AOffset, 4);
    return value;
}

// ---- The image box

TEST(TImageBox, AlphaColorAlwaysOpaqueWhiteAndNilPictureNamingRule) {
    TImageBox* box = TAlbumObject::Create<TImageBox>(nullptr);
    box->SetAlphaColor(0xFF123456);
    EXPECT_EQ(box->AlphaColor(), 0xFFFFFFFFu);
    box->SetImage(NewPhoto(10, 10));
    box->SetInvalidContent(false);
    box->SetName(QStringLiteral("%LOGO%"));
    box->SetImage(nullptr);
    EXPECT_EQ(box->Name(), QStringLiteral("%LOGO%"));
    EXPECT_TRUE(box->InvalidContent());
    box->SetImage(NewPhoto(10, 10));
    box->SetName(QStringLiteral("/photos/a.jpg"));
    box->SetImage(nullptr);
    EXPECT_TRUE(box->Name().isEmpty());
    TAlbumObject::Free(box);
}

TEST(TImageBox, UndecodableStreamFailsAndKeepsThePicture) {
    TImageBox* box = TAlbumObject::Create<TImageBox>(nullptr);
    TLayerImage* photo = NewPhoto(4, 4);
    box->SetImage(photo);
    TMemoryStream junk;
    junk.WriteBytes(QByteArray("not a picture at all, just text"));
    EXPECT_FALSE(box->LoadFromStream(junk));
    EXPECT_EQ(box->Image(), photo);
    TAlbumObject::Free(box);
}

TEST_F(PhotoBoxTest, SmallEncodedFilesStayEncodedOthersAreDecoded) {
    // A smooth 400 x 300 JPEG is far below 400 * 300 * 3 bytes.
    auto jpeg = Encode(*Solid(400, 300, RGBToColor(10, 200, 30)), ioJPEG);
    auto* box = New<TImageBox>();
    ASSERT_TRUE(box->LoadFromStream(*jpeg));
    TLayerImage* image = box->ImageRef();
    EXPECT_FALSE(Store->IsLoaded(image)) << "the pixels are given back at once";
    int version = -1;
    const QByteArray kept = Release(image, version);
    EXPECT_EQ(version, kLayerImageEncodedVersion);
    EXPECT_EQ(Int32At(kept, 0), ioJPEG);
    EXPECT_EQ(Int32At(kept, 4), jpeg->Size());
    jpeg->SetPosition(0);
    EXPECT_EQ(kept.mid(8, int(jpeg->Size())), jpeg->ReadBytes(jpeg->Size()));
    EXPECT_EQ(box->Image()->Width(), 400) << "decoded from the kept file on first use";
    EXPECT_EQ(box->Image()->Height(), 300);

    // A BMP is never kept encoded; a PNG of noise is larger than its pixels.
    auto bmp = Encode(*Solid(40, 30, RGBToColor(1, 2, 3)), ioBMP);
    ASSERT_TRUE(box->LoadFromStream(*bmp));
    EXPECT_TRUE(Store->IsLoaded(box->ImageRef()));
    EXPECT_EQ(box->ImageRef()->Width(), 40);
    TIEBitmap noise(8, 8, ie24RGB);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            noise.SetPixel(x, y,
                           TRGB{uint8_t(x * 37 + y * 91), uint8_t(x * 13 ^ y * 7), uint8_t(x * y * 29)});
    auto png = Encode(noise, ioPNG);
    ASSERT_GT(png->Size(), 8 * 8 * 3);
    ASSERT_TRUE(box->LoadFromStream(*png));
    EXPECT_TRUE(Store->IsLoaded(box->ImageRef()));
}

// A PNG header claiming 30000 x 30000 pixels: width x height x 3 passes 2^31, so a 32-bit product would
// wrap negative and the tiny file would be decoded (and fail) instead of kept.
std::unique_ptr<TMemoryStream> HugePngHeader() {
    auto crc32 = [](const QByteArray& data) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : data) {
            crc ^= byte;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return crc ^ 0xFFFFFFFFu;
    };
    auto be32 = [](uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    QByteArray ihdr = QByteArray("IHDR") + be32(30000) + be32(30000) + QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray file = QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr));
    const QByteArray idat("IDAT"), iend("IEND");
    file += be32(0) + idat + be32(crc32(idat)) + be32(0) + iend + be32(crc32(iend));
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBytes(file);
    stream->SetPosition(0);
    return stream;
}

TEST_F(PhotoBoxTest, RawSizeBeyond32BitsStillKeepsTheFileEncoded) {
    const int64_t limit = IEPixelLimit();
    IESetPixelLimit(int64_t(30000) * 30000);
    auto png = HugePngHeader();
    auto* box = New<TFrameBox>();
    ASSERT_TRUE(box->LoadFromStream(*png));
    int version = -1;
    Release(box->FrameRef(), version);
    EXPECT_EQ(version, kLayerImageEncodedVersion);
    IESetPixelLimit(limit);
}

TEST_F(PhotoBoxTest, ImageBoxRenderCacheAndBottomMostLimit) {
    auto* box = New<TImageBox>();
    box->SetBoundRect(TRect(0, 0, 200, 100));
    box->FixResizeLayer();
    box->SetImage(StoredPhoto(50, 25));
    TIEBitmap sheet(400, 400, ie24RGB);
    box->RenderToBitmap(sheet, TRect(), 0, 0, 100, 50, true, true, rfFastLinear);
    EXPECT_EQ(box->Bitmap() == nullptr, false);
    // Rendered at the destination size; within 2 pixels the cached bitmap is drawn again.
    auto renderedWidth = [&](int dx, int dy) {
        box->SetModified(true);
        box->RenderToBitmap(sheet, TRect(), 0, 0, dx, dy, true, true, rfFastLinear);
        box->SetModified(false);
        return box->Bitmap()->Width();
    };
    EXPECT_EQ(renderedWidth(100, 50), 100);
    EXPECT_EQ(renderedWidth(98, 49), 100);
    EXPECT_EQ(renderedWidth(97, 49), 97);

    // A bottom-most box is never drawn larger than its picture's pixels.
    box->SetFlags(box->Flags() | lyMask);
    box->Invalidate(true);
    EXPECT_EQ(box->Bitmap()->Width(), 50);
    EXPECT_EQ(box->Bitmap()->Height(), 25);
}

TEST(TImageBox, CopyToATemplateGivesTheRenderedTurnedBox) {
    TImageBox* box = TAlbumObject::Create<TImageBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, 60, 30));
    box->FixResizeLayer();
    box->SetImage(NewPhoto(12, 6));
    box->Rotate(90);
    TLImageBox target;
    box->CopyTo(target);
    ASSERT_NE(target.Image().Bitmap(), nullptr);
    EXPECT_EQ(target.Image().FileType(), ioTIFF);
    EXPECT_EQ(target.Image().Bitmap()->Width(), 30);
    EXPECT_EQ(target.Image().Bitmap()->Height(), 60);
    TAlbumObject::Free(box);
}

// ---- The photo box: accessors and copying

TEST(TFrameBox, AccessorRules) {
    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetFrameRotation(90);
    EXPECT_EQ(box->FrameRotation(), 0) << "no photo, no turn";
    box->SetFrame(NewPhoto(20, 10));
    const struct { int written, read; } turns[] = {{-90, 270}, {450, 90}, {359, 359}, {-720, 0}};
    for (const auto& t : turns) {
        box->SetFrameRotation(t.written);
        EXPECT_EQ(box->FrameRotation(), t.read) << t.written;
    }
    box->SetColorCorrection(80, -30, 0);
    box->SetColorCorrection(80, -80, 0);
    EXPECT_EQ(box->Red(), 100);
    EXPECT_EQ(box->Green(), -100);
    box->SetContrastCorrection(70);
    EXPECT_EQ(box->Contrast(), 50);

    box->SetBorder(12);
    auto* mask = TAlbumObject::Create<TFrameBoxMask>(nullptr);
    box->SetMask(mask);
    EXPECT_EQ(box->Border(), 0) << "a new mask resets the border";
    box->SetAlphaColor(0xFF00FF00);
    EXPECT_EQ(box->AlphaColor(), 0xFFFFFFFFu) << "a masked box keeps opaque white";

    box->SetName(QStringLiteral("%LOGO%"));
    box->SetTrim(TRect(1, 1, 5, 5));
    box->SetFrame(nullptr);
    EXPECT_EQ(box->Name(), QStringLiteral("%LOGO%"));
    EXPECT_TRUE(box->Trim().IsEmpty());
    EXPECT_TRUE(box->InvalidContent());
    TAlbumObject::Free(box);
}

TEST_F(PhotoBoxTest, ExchangeFrameWithAnEmptyBox) {
    TLayerImage* photo = StoredPhoto(40, 30);
    TFrameBox* first = PhotoBox(TRect(0, 0, 100, 100), photo);
    first->SetName(QStringLiteral("/photos/beach.jpg"));
    first->SetTrim(TRect(2, 3, 30, 25));
    first->SetFrameRotation(90);
    first->SetInvalidContent(false);
    TFrameBox* second = PhotoBox(TRect(0, 0, 100, 100), nullptr);
    second->SetName(QStringLiteral("%PLACEHOLDER%"));
    ASSERT_TRUE(second->InvalidContent());

    ASSERT_TRUE(first->ExchangeFrame(second));
    EXPECT_EQ(first->FrameRef(), nullptr);
    EXPECT_TRUE(first->InvalidContent());
    EXPECT_TRUE(first->Name().isEmpty()) << "the placeholder name of the other box is not taken";
    ASSERT_NE(second->Frame(), nullptr);
    EXPECT_EQ(second->Frame()->Width(), 40);
    EXPECT_EQ(second->Name(), QStringLiteral("%PLACEHOLDER%"));
    EXPECT_EQ(second->Trim(), TRect(2, 3, 30, 25));
    EXPECT_EQ(second->FrameRotation(), 90);
    EXPECT_FALSE(second->InvalidContent());
    EXPECT_FALSE(Store->ObjectExists(photo)) << "the first box's photo left the store with it";
}

// ---- Rendering and the quality indicators

// A copy by bands clips every row as one copy would: a large picture placed partly outside its target on
// each side, and wholly outside.
TEST(CopyRectInBands, CopiesWhatOneCopyWould) {
    TIEBitmap source(700, 640, ie24RGB);
    for (int y = 0; y < source.Height(); ++y) {
        for (int x = 0; x < source.RowLen(); ++x) {
            source.Scanline(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
        }
    }
    const struct {
        int srcX, srcY, dstX, dstY, w, h;
    } cases[] = {{0, 0, 30, 20, 700, 640},
                 {0, 0, -50, -70, 700, 640},
                 {10, 5, 400, 300, 680, 630},
                 {-20, -30, 0, 0, 700, 640},
                 {0, 0, 900, 0, 700, 640}};
    for (const auto& c : cases) {
        TIEBitmap expected(800, 600, ie24RGB);
        TIEBitmap banded(800, 600, ie24RGB);
        source.CopyRectTo(expected, c.srcX, c.srcY, c.dstX, c.dstY, c.w, c.h);
        CopyRectInBands(source, banded, c.srcX, c.srcY, c.dstX, c.dstY, c.w, c.h);
        bool same = true;
        for (int y = 0; y < expected.Height() && same; ++y) {
            same = std::memcmp(expected.Scanline(y), banded.Scanline(y), size_t(expected.RowLen())) == 0;
        }
        EXPECT_TRUE(same) << c.dstX << "," << c.dstY;
    }
}

TEST(TFrameBox, LowResInfoFollowsTheEffectiveResolution) {
    // 254 pixels per inch outside an album: a 1016-pixel box is 4 inches wide.
    const struct {
        int photoWidth, photoHeight, lowRes;
    } cases[] = {
        {1200, 800, 4},  // 300 ppi
        {400, 267, 2},   // 100 ppi
        {560, 373, 3},   // 140 ppi
        {300, 200, 1},   // 75 ppi
    };
    for (const auto& c : cases) {
        TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
        box->SetBoundRect(TRect(0, 0, 1016, 677));
        box->FixResizeLayer();
        box->SetFrame(NewPhoto(c.photoWidth, c.photoHeight));
        TIEBitmap target(120, 80, ie24RGB);
        box->RenderToBitmap(target, TRect(), 0, 0, 102, 68, true, true, rfFastLinear);
        EXPECT_EQ(box->LowResInfo(), c.lowRes) << c.photoWidth;
        EXPECT_FALSE(box->TrimInfo()) << c.photoWidth;
        TAlbumObject::Free(box);
    }
}

// A photo the store keeps as a JPEG file and has not loaded is drawn from a decode reduced by the decoder
// (1/2 to 1/8): the box's picture is the one the fully decoded photo gives, within the tolerance of two
// resamplings (mean difference under 2 levels; only pixels on sharp edges, under 5 %, off by more than 10),
// with the same indicators, and the photo stays unloaded. Cases: fill and fit, an EXIF-turned photo, a photo
// turned in the box, a crop inside the photo, a border.
TEST_F(PhotoBoxTest, ReducedDecodeDrawsWhatTheFullPhotoDraws) {
    TIEBitmap picture(1600, 1200, ie24RGB);
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* row = picture.Scanline(y);
        for (int x = 0; x < picture.Width(); ++x) {
            // Gradients, broad stripes and a disc: edges and slopes a photo has.
            const bool disc = (x - 900) * (x - 900) + (y - 500) * (y - 500) < 250 * 250;
            row[3 * x] = uint8_t(x * 255 / 1600);
            row[3 * x + 1] = uint8_t(((x + 2 * y) / 80) % 2 != 0 ? 200 : 60);
            row[3 * x + 2] = uint8_t(disc ? 230 : y * 200 / 1200);
        }
    }
    const struct {
        int orientation, fill, rotation, border;
        TRect box, trim;
    } cases[] = {
        {1, 1, 0, 0, {0, 0, 300, 200}, {}},
        {1, 0, 0, 0, {0, 0, 250, 250}, {}},
        {6, 1, 0, 0, {0, 0, 200, 300}, {}},
        {1, 1, 30, 0, {0, 0, 300, 200}, {}},
        {1, 1, 0, 12, {0, 0, 330, 210}, {200, 100, 1400, 1000}},
    };
    for (const auto& c : cases) {
        auto jpeg = std::make_unique<TMemoryStream>();
        TImageEnIO io(&picture);
        io.Params().JPEG_Quality = 90;
        io.Params().EXIF_HasEXIFData = c.orientation != 1;
        io.Params().EXIF_Orientation = c.orientation;
        io.SaveToStream(*jpeg, ioJPEG);
        TIEBitmap* pictures[2] = {};
        TFrameBox* boxes[2] = {};
        for (int full = 0; full < 2; ++full) {
            TFrameBox* box = PhotoBox(c.box, nullptr);
            jpeg->SetPosition(0);
            ASSERT_TRUE(box->LoadFromStream(*jpeg));
            ASSERT_FALSE(Store->IsLoaded(box->FrameRef()));
            if (full == 1) {
                ASSERT_EQ(box->Frame()->Width(), c.orientation == 6 ? 1200 : 1600);
            }
            box->SetImageFillFlag(c.fill);
            box->SetFrameRotation(c.rotation);
            box->SetBorder(c.border);
            box->SetTrim(c.trim);
            pictures[full] = box->Bitmap();
            EXPECT_EQ(Store->IsLoaded(box->FrameRef()), full == 1) << c.orientation << " " << c.rotation;
            boxes[full] = box;
        }
        const TIEBitmap& reduced = *pictures[0];
        const TIEBitmap& whole = *pictures[1];
        ASSERT_EQ(reduced.Width(), whole.Width());
        ASSERT_EQ(reduced.Height(), whole.Height());
        ASSERT_EQ(reduced.Width(), c.box.Width());
        int64_t sum = 0;
        int64_t far = 0;
        const int64_t samples = int64_t(whole.Width()) * whole.Height() * 3;
        for (int y = 0; y < whole.Height(); ++y) {
            for (int x = 0; x < whole.Width() * 3; ++x) {
                const int d = std::abs(int(reduced.Scanline(y)[x]) - int(whole.Scanline(y)[x]));
                sum += d;
                far += d > 10 ? 1 : 0;
            }
        }
        EXPECT_LT(double(sum) / samples, 2.0) << c.orientation << " " << c.rotation << " " << c.fill;
        EXPECT_LT(double(far) / samples, 0.05) << c.orientation << " " << c.rotation << " " << c.fill;
        EXPECT_EQ(boxes[0]->LowResInfo(), boxes[1]->LowResInfo());
        EXPECT_EQ(boxes[0]->TrimInfo(), boxes[1]->TrimInfo());
        EXPECT_EQ(boxes[0]->LowResInfo(), 4) << "1600 photo pixels over at most 330 box pixels";
    }
}

// The layout decodes its boxes' photos ahead, on other threads: a box handed the decode its own drawing would
// make draws exactly what it draws with its own decode (or with its photo loaded, where it needs the whole
// photo), and the photo stays unloaded. A decode that is not
// the one the drawing makes (the box grew past any reduction since) is dropped. Nothing is planned for a box
// without photo, with its photo in memory, turned, or already drawn.
TEST_F(PhotoBoxTest, APhotoDecodedAheadDrawsWhatTheBoxsOwnDecodeDraws) {
    TMemoryStream jpeg;
    WriteStripedPhoto(jpeg);
    const auto keptPhotoBox = [&](const TRect& ABox) {
        TFrameBox* box = PhotoBox(ABox, nullptr);
        jpeg.SetPosition(0);
        EXPECT_TRUE(box->LoadFromStream(jpeg));
        return box;
    };
    TFrameBox* own = keptPhotoBox({0, 0, 300, 200});
    TFrameBox* ahead = keptPhotoBox({0, 0, 300, 200});
    std::unique_ptr<TPhotoDecodeAhead> plan = ahead->PlanDecodeAhead();
    ASSERT_NE(plan, nullptr);
    // 1600 x 1200 into 300 x 200 keeps at least 1.5 photo pixels a box pixel at 1/2 (800 x 600), not at 1/4.
    EXPECT_EQ(plan->Reduction, 1);
    EXPECT_EQ(plan->Width, 1600);
    std::thread([&] { plan->Decode(); }).join();
    ASSERT_NE(plan->Picture, nullptr);
    EXPECT_EQ(plan->Picture->Width(), 800);
    ahead->SetDecodedAhead(std::move(plan));
    EXPECT_TRUE(brv::testing::SameBitmaps("decoded ahead", *own->Bitmap(), *ahead->Bitmap()));
    EXPECT_FALSE(Store->IsLoaded(ahead->FrameRef()));
    EXPECT_EQ(ahead->LowResInfo(), own->LowResInfo());

    // A box that needs the whole photo (1600 over 1200 box pixels) is handed the whole decode: it draws what
    // loading the photo draws, and the photo stays unloaded.
    TFrameBox* loads = keptPhotoBox({0, 0, 1200, 900});
    TFrameBox* whole = keptPhotoBox({0, 0, 1200, 900});
    std::unique_ptr<TPhotoDecodeAhead> wholePlan = whole->PlanDecodeAhead();
    ASSERT_NE(wholePlan, nullptr);
    EXPECT_EQ(wholePlan->Reduction, 0);
    wholePlan->Decode();
    whole->SetDecodedAhead(std::move(wholePlan));
    EXPECT_TRUE(brv::testing::SameBitmaps("whole decoded ahead", *loads->Bitmap(), *whole->Bitmap()));
    EXPECT_TRUE(Store->IsLoaded(loads->FrameRef()));
    EXPECT_FALSE(Store->IsLoaded(whole->FrameRef()));

    // Handed a decode, the box draws from it (a flat picture shows); once the box has grown past any
    // reduction, the same decode is dropped and the full photo draws.
    for (const bool grown : {false, true}) {
        TFrameBox* box = keptPhotoBox({0, 0, 300, 200});
        std::unique_ptr<TPhotoDecodeAhead> flat = box->PlanDecodeAhead();
        ASSERT_NE(flat, nullptr);
        flat->Decode();
        flat->Picture->Fill(RGBToColor(0, 255, 0));
        box->SetDecodedAhead(std::move(flat));
        if (grown) {
            box->SetBoundRect({0, 0, 1200, 900});
            box->FixResizeLayer();
        }
        const TIEBitmap& drawn = *box->Bitmap();
        const TRGB centre = drawn.Pixel(drawn.Width() / 2, drawn.Height() / 2);
        EXPECT_EQ(centre == (TRGB{0, 255, 0}), !grown) << grown;
    }

    TFrameBox* empty = PhotoBox({0, 0, 300, 200}, nullptr);
    TFrameBox* inMemory = keptPhotoBox({0, 0, 300, 200});
    inMemory->Frame();
    TFrameBox* turned = keptPhotoBox({0, 0, 300, 200});
    turned->SetRotation(30);
    TFrameBox* drawn = keptPhotoBox({0, 0, 300, 200});
    drawn->Bitmap();
    for (TFrameBox* box : {empty, inMemory, turned, drawn}) {
        EXPECT_EQ(box->PlanDecodeAhead(), nullptr);
    }
}

// The layout draws its boxes' photos ahead as well, each into a bitmap of its own on another thread. A box
// handed that drawing shows exactly the picture it draws itself, its marks included, and its photo stays
// unloaded: plain, whole, colour-corrected with a border, fitted, placed adaptively (narrower than the
// window) and cut by a mask whose image overhangs the box.
TEST_F(PhotoBoxTest, APhotoDrawnAheadIsThePictureTheBoxDraws) {
    TMemoryStream jpeg;
    WriteStripedPhoto(jpeg);
    TMemoryStream maskData;
    WriteMask(maskData);

    struct TCase {
        const char* Name;
        TRect Box;
        std::function<void(TFrameBox&)> Set;
    };
    const std::vector<TCase> cases = {
        {"plain", {0, 0, 300, 200}, [](TFrameBox&) {}},
        {"whole", {0, 0, 1200, 900}, [](TFrameBox&) {}},
        {"corrected",
         {0, 0, 300, 200},
         [](TFrameBox& ABox) {
             ABox.SetColorCorrection(20, -10, 5);
             ABox.SetContrastCorrection(15);
             ABox.SetBorder(6);
             ABox.SetAlphaColor(0xFF336699);
         }},
        {"fitted", {0, 0, 200, 300}, [](TFrameBox& ABox) { ABox.SetImageFillFlag(0); }},
        {"adaptive", {0, 0, 300, 120}, [](TFrameBox& ABox) { ABox.SetImageFillFlag(2); }},
        {"masked",
         {0, 0, 160, 160},
         [&](TFrameBox& ABox) {
             auto* mask = New<TFrameBoxMask>();
             maskData.SetPosition(0);
             ASSERT_TRUE(mask->LoadFromStream(maskData));
             ABox.SetMask(mask);
         }},
    };
    const auto keptPhotoBox = [&](const TCase& ACase) {
        TFrameBox* box = PhotoBox(ACase.Box, nullptr);
        jpeg.SetPosition(0);
        EXPECT_TRUE(box->LoadFromStream(jpeg));
        ACase.Set(*box);
        return box;
    };
    for (const TCase& c : cases) {
        TFrameBox* own = keptPhotoBox(c);
        TFrameBox* ahead = keptPhotoBox(c);
        std::unique_ptr<TPhotoDecodeAhead> plan = ahead->PlanDecodeAhead(true);
        ASSERT_NE(plan, nullptr) << c.Name;
        std::thread([&] { plan->Decode(); }).join();
        ASSERT_NE(plan->Drawn, nullptr) << c.Name;
        ahead->SetDecodedAhead(std::move(plan));
        TIEBitmap& expected = *own->Bitmap();
        TIEBitmap& actual = *ahead->Bitmap();
        EXPECT_TRUE(brv::testing::SameBitmaps(c.Name, expected, actual));
        ASSERT_EQ(expected.HasAlphaChannel(), actual.HasAlphaChannel()) << c.Name;
        if (expected.HasAlphaChannel()) {
            EXPECT_TRUE(brv::testing::SameBitmaps(c.Name, *expected.AlphaChannel(), *actual.AlphaChannel()));
        }
        EXPECT_EQ(ahead->XSrc(), own->XSrc()) << c.Name;
        EXPECT_EQ(ahead->LowResInfo(), own->LowResInfo()) << c.Name;
        EXPECT_EQ(ahead->TrimInfo(), own->TrimInfo()) << c.Name;
        EXPECT_FALSE(Store->IsLoaded(ahead->FrameRef())) << c.Name;
    }

    // The drawing made ahead is what the box shows (a flat drawing shows) while nothing it depends on has
    // changed; a setting changed after the plan has the box draw the photo anew.
    for (const bool changed : {false, true}) {
        TFrameBox* box = keptPhotoBox(cases[0]);
        std::unique_ptr<TPhotoDecodeAhead> plan = box->PlanDecodeAhead(true);
        ASSERT_NE(plan, nullptr);
        plan->Decode();
        ASSERT_NE(plan->Drawn, nullptr);
        plan->Drawn->Fill(RGBToColor(0, 255, 0));
        box->SetDecodedAhead(std::move(plan));
        if (changed) {
            box->SetContrastCorrection(10);
        }
        const TIEBitmap& drawn = *box->Bitmap();
        const TRGB centre = drawn.Pixel(drawn.Width() / 2, drawn.Height() / 2);
        EXPECT_EQ(centre == (TRGB{0, 255, 0}), !changed) << changed;
    }
    // Planned without the drawing, the decode draws nothing.
    TFrameBox* decodeOnly = keptPhotoBox(cases[0]);
    std::unique_ptr<TPhotoDecodeAhead> plan = decodeOnly->PlanDecodeAhead();
    ASSERT_NE(plan, nullptr);
    plan->Decode();
    EXPECT_NE(plan->Picture, nullptr);
    EXPECT_EQ(plan->Drawn, nullptr);
}

TEST(TFrameBox, FitTrimShowsTheWholePhotoAndLeavesTheBoxUncovered) {
    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, 100, 100));
    box->FixResizeLayer();
    box->SetFrame(NewPhoto(4000, 3000));
    box->DoFitTrim();
    // The square box measures 4000 x 4000 photo pixels; the trim of the photo's proportions around it.
    EXPECT_EQ(box->Trim(), TRect(-666, -500, 4667, 3500));
    TIEBitmap target(100, 100, ie24RGB);
    box->RenderToBitmap(target, TRect(), 0, 0, 100, 100, true, true, rfFastLinear);
    EXPECT_TRUE(box->TrimInfo());
    box->DoFillTrim();
    EXPECT_TRUE(box->Trim().IsEmpty());
    TAlbumObject::Free(box);
}

TEST(TFrameBox, BorderOfHalfTheBoxShowsTheBoxColour) {
    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, 60, 40));
    box->FixResizeLayer();
    box->SetFrame(NewPhoto(30, 20, RGBToColor(0, 0, 255)));
    box->SetBorder(20);
    box->SetAlphaColor(0xFFFF0000);
    TIEBitmap* bitmap = box->Bitmap();
    ASSERT_EQ(bitmap->Width(), 60);
    for (TPoint p : {TPoint{0, 0}, TPoint{30, 20}, TPoint{59, 39}}) {
        const TRGB pixel = bitmap->Pixel(p.X, p.Y);
        EXPECT_EQ(pixel.r, 255);
        EXPECT_EQ(pixel.b, 0);
    }
    EXPECT_EQ(box->LowResInfo(), 0);
    TAlbumObject::Free(box);
}

TEST(TFrameBox, RotatedBoxWithShadowFillsItsBoundsAndKeepsItsCorners) {
    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, 200, 100));
    box->FixResizeLayer();
    box->Rotate(30);
    box->SetFrame(NewPhoto(200, 100));
    auto* shadow = TAlbumObject::Create<TLayerShadow>(nullptr);
    box->SetShadow(shadow);
    TIEBitmap* bitmap = box->Bitmap();
    const QRectF bounds = box->BoundsRectF();
    EXPECT_EQ(bitmap->Width(),
              static_cast<int>(Round(bounds.right())) - static_cast<int>(Round(bounds.left())));
    EXPECT_EQ(bitmap->Height(),
              static_cast<int>(Round(bounds.bottom())) - static_cast<int>(Round(bounds.top())));
    EXPECT_GT(box->XSrc(), 0) << "the shadow widens the bounds on the light's side too";
    // The corners that the turn leaves outside the photo stay transparent; the shadow falls to the right
    // and below, away from the top-left one.
    ASSERT_TRUE(bitmap->HasAlphaChannel());
    EXPECT_LT(bitmap->AlphaChannel()->Pixel(box->XSrc() + 1, box->YSrc() + 1).r, 10);
    EXPECT_EQ(bitmap->AlphaChannel()->Pixel(bitmap->Width() / 2, bitmap->Height() / 2).r, 255);
    TAlbumObject::Free(box);
}

TEST(TFrameBox, MaskWindowAndShape) {
    TMemoryStream data;
    WriteMask(data);

    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, 80, 80));
    box->FixResizeLayer();
    box->SetFrame(NewPhoto(40, 40, RGBToColor(0, 255, 0)));
    auto* mask = TAlbumObject::Create<TFrameBoxMask>(nullptr);
    ASSERT_TRUE(mask->LoadFromStream(data));
    EXPECT_EQ(mask->Bitmap(), nullptr);
    ASSERT_NE(mask->Alpha(), nullptr);
    EXPECT_EQ(mask->FrameRect(), TRect(30, 30, 70, 70));
    box->SetMask(mask);
    TIEBitmap* bitmap = box->Bitmap();
    // The whole mask image is rendered: it overhangs the box by 10 pixels each side.
    EXPECT_EQ(bitmap->Width(), 100);
    EXPECT_EQ(box->XSrc(), 10);
    EXPECT_EQ(bitmap->Pixel(50, 50).g, 255) << "the photo shows in its window";
    EXPECT_EQ(bitmap->Pixel(15, 50).g, 0) << "outside the window the mask image is black";
    ASSERT_TRUE(bitmap->HasAlphaChannel());
    EXPECT_EQ(bitmap->AlphaChannel()->Pixel(50, 2).r, 0) << "the shape's transparent strip";
    EXPECT_EQ(bitmap->AlphaChannel()->Pixel(50, 50).r, 255);
    TAlbumObject::Free(box);
}

TEST_F(PhotoBoxTest, MaskFormsFromPlainPictures) {
    // A grey picture is a pure shape; a picture with its own alpha channel a decoration.
    TIEBitmap grey(30, 20, ie8g);
    grey.Fill(RGBToColor(128, 128, 128));
    auto greyPng = Encode(grey, ioPNG);
    auto* shape = TAlbumObject::Create<TFrameBoxMask>(nullptr);
    ASSERT_TRUE(shape->LoadFromStream(*greyPng));
    EXPECT_EQ(shape->Bitmap(), nullptr);
    ASSERT_NE(shape->Alpha(), nullptr);
    EXPECT_EQ(shape->Alpha()->PixelFormat(), ie8g);
    EXPECT_EQ(shape->FrameRect(), TRect(0, 0, 30, 20));
    EXPECT_EQ(shape->BoundsRect(), TRect(0, 0, 30, 20));
    EXPECT_EQ(shape->ImageCount(), 1);
    TAlbumObject::Free(shape);

    TIEBitmap decorated(30, 20, ie24RGB);
    decorated.Fill(RGBToColor(10, 20, 30));
    decorated.AlphaChannel()->Fill(0);
    decorated.AlphaChannel()->FillRect(0, 0, 9, 19, RGBToColor(255, 255, 255));
    decorated.AlphaChannel()->SetFull(false);
    auto alphaPng = Encode(decorated, ioPNG);
    // In a store the stream becomes the mask's release and is decoded on the next access.
    auto* decoration = New<TFrameBoxMask>();
    ASSERT_TRUE(decoration->LoadFromStream(*alphaPng));
    EXPECT_FALSE(Store->IsLoaded(decoration));
    ASSERT_NE(decoration->Bitmap(), nullptr);
    EXPECT_TRUE(decoration->Bitmap()->HasAlphaChannel());
    EXPECT_EQ(decoration->Alpha(), nullptr);
    EXPECT_EQ(decoration->Width(), 30);
}

TEST(TFrameBox, RecordRoundTrip) {
    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, 50, 40));
    box->FixResizeLayer();
    box->SetFrame(NewPhoto(10, 10));
    box->SetBorder(3);
    box->SetTrim(TRect(1, 2, 8, 9));
    box->SetFrameAutoRotate(true);
    box->SetFrameRotation(90);
    box->SetImageFillFlag(2);
    box->SetColorCorrection(5, -6, 7);
    box->SetContrast(-8);
    box->SetSaturation(9);
    box->SetMonocrome(true);
    box->SetRequestImageEnhancement(4);
    TMemoryStream record;
    box->WriteRecord(record);
    record.SetPosition(0);
    TFrameBox* copy = TAlbumObject::Create<TFrameBox>(nullptr);
    copy->ReadRecord(record, TFrameBox::kRecordVersion);
    EXPECT_EQ(record.Position(), record.Size());
    copy->SetFrame(NewPhoto(10, 10));  // the photo is an object of its own; the rest reads back
    EXPECT_EQ(copy->Border(), 3);
    EXPECT_EQ(copy->Trim(), TRect(1, 2, 8, 9));
    EXPECT_TRUE(copy->FrameAutoRotate());
    EXPECT_EQ(copy->FrameRotation(), 90);
    EXPECT_EQ(copy->ImageFillFlag(), 2);
    EXPECT_EQ(copy->Green(), -6);
    EXPECT_EQ(copy->Contrast(), -8);
    EXPECT_EQ(copy->Saturation(), 9);
    EXPECT_TRUE(copy->Monocrome());
    EXPECT_FALSE(copy->Negative());
    EXPECT_EQ(copy->RequestImageEnhancement(), 4);
    TAlbumObject::Free(box);
    TAlbumObject::Free(copy);
}

TEST_F(PhotoBoxTest, AssignFromATemplateBox) {
    TLFrameBox templateBox;
    templateBox.SetBoundRect(TRect(0, 0, 300, 200));
    auto photo = Encode(*Solid(60, 40, RGBToColor(250, 10, 10)), ioJPEG);
    templateBox.LoadFromStream(*photo, 0);
    TIEBitmap grey(20, 20, ie8g);
    grey.Fill(RGBToColor(255, 255, 255));
    auto shape = Encode(grey, ioPNG);
    templateBox.Mask().LoadFromStream(*shape, 0);
    templateBox.Border = 5;
    templateBox.Trim = TRect(2, 2, 50, 30);
    templateBox.AutoRotate = true;
    templateBox.SetImageRotation(90);
    templateBox.ImageFillFlag = 0;
    templateBox.Red = 10;
    templateBox.Negative = true;

    auto* box = New<TFrameBox>();
    box->Assign(templateBox);
    ASSERT_NE(box->Frame(), nullptr);
    EXPECT_EQ(box->Frame()->Width(), 60);
    ASSERT_NE(box->Mask(), nullptr);
    EXPECT_NE(box->Mask()->Alpha(), nullptr);
    EXPECT_EQ(box->Border(), 0) << "the mask that follows the border resets it";
    EXPECT_EQ(box->Trim(), TRect(2, 2, 50, 30));
    EXPECT_TRUE(box->FrameAutoRotate());
    EXPECT_EQ(box->FrameRotation(), 90);
    EXPECT_EQ(box->ImageFillFlag(), 0);
    EXPECT_EQ(box->Red(), 10);
    EXPECT_TRUE(box->Negative());
    EXPECT_EQ(box->RequestImageEnhancement(), 0);

    // A template box without a photo empties the box.
    TLFrameBox empty;
    box->Assign(empty);
    EXPECT_EQ(box->FrameRef(), nullptr);
    EXPECT_EQ(box->Mask(), nullptr);
}

// ---- Crop operations

TEST(TFrameBox, MoveTrimNeedsADrawnBox) {
    TFrameBox* box = TAlbumObject::Create<TFrameBox>(nullptr);
    box->SetBoundRect(TRect(0, 0, 100, 100));
    box->FixResizeLayer();
    box->SetFrame(NewPhoto(400, 200));
    box->SetTrim(TRect(100, 0, 300, 200));
    box->MoveTrim(10, 0);
    EXPECT_EQ(box->Trim(), TRect(100, 0, 300, 200)) << "never drawn: no scale, nothing moves";
    box->DrawingInfo.WidthDst = 100;
    box->DrawingInfo.HeightDst = 100;
    box->MoveTrim(10, 0);
    EXPECT_LT(box->Trim().Left, 100) << "dragging right shows more of the photo's left";
    EXPECT_EQ(box->Trim().Width(), 200);
    TAlbumObject::Free(box);
}

// ---- Problems

TEST_F(PhotoBoxTest, ProblemItemsInOrder) {
    TErrorList list;
    PhotoBox(TRect(0, 0, 100, 100), nullptr)->AddProblems(list, true, TRect(0, 0, 1000, 1000));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Get(0)->Category, 1);
    EXPECT_EQ(list.Get(0)->ID, 1);
    EXPECT_EQ(list.Get(0)->Level, 1);

    list.Clear();
    TFrameBox* covered = PhotoBox(TRect(0, 0, 254, 254), StoredPhoto(140, 140));  // 140 ppi, class 3
    covered->Bitmap();
    ASSERT_EQ(covered->LowResInfo(), 3);
    covered->AddProblems(list, true, TRect(0, 0, 1000, 1000));
    EXPECT_EQ(list.Count(), 0);

    // Low resolution and not covered, reaching outside a sheet with bleed: the resolution item first.
    TFrameBox* outside = PhotoBox(TRect(-20, 0, 234, 254), StoredPhoto(80, 80));
    outside->SetImageFillFlag(0);
    outside->SetTrim(TRect(0, 0, 80, 40));
    outside->Bitmap();
    outside->AddProblems(list, true, TRect(0, 0, 1000, 1000));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0)->ID, 3);
    EXPECT_EQ(list.Get(1)->ID, 5);
    EXPECT_EQ(list.Get(1)->Level, 3);
    EXPECT_EQ(list.Get(1)->ObjectRef, outside);
}

// ---- The sheet's background fix

TEST_F(PhotoBoxTest, BackgroundPhotoKeepsItsProportionsWhenTheSheetFits) {
    TSheet* sheet = New<TSheet>();
    sheet->SetWidth(3000);
    sheet->SetHeight(2000);
    TPage* page = New<TPage>();
    page->SetBoundRect({0, 0, 3000, 2000});
    sheet->Pages()->Add(page);
    TFrameBox* box = PhotoBox(TRect(100, 100, 600, 600), StoredPhoto(400, 200));
    box->SetFlags(box->Flags() | lyBackground);
    sheet->Layers()->Add(box);
    sheet->SetImageFillFlag(2);
    // Fitted with the photo's 2:1 proportions into the 3000 x 2000 sheet, centred; not a change to report.
    EXPECT_FALSE(sheet->FixResizedLayer(box));
    EXPECT_EQ(box->BoundRect(), TRect(0, 250, 3000, 1750));
    sheet->SetImageFillFlag(1);
    EXPECT_TRUE(sheet->FixResizedLayer(box));
    EXPECT_EQ(box->BoundRect(), TRect(0, 0, 3000, 2000));
}

}  // namespace
}  // namespace brv::albumtest
